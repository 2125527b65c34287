#include "objects/ObjectDialogs.h"

#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"

#include <QFileDialog>
#include <QObject>
#include <QStringList>

namespace objects {

namespace {

// A Qt name filter for one entry: patterns blank-separated, each also in upper case,
// because the folder may hold ROSE.JPG as well as rose.jpg.
QString nameFilter(const OpenFileRequest::Filter &filter)
{
    QStringList patterns;
    const QStringList given = filter.patterns.split(u';', Qt::SkipEmptyParts);
    for (const QString &p : given)
        patterns << p.trimmed();
    for (const QString &p : given)
        if (p.trimmed().toUpper() != p.trimmed())
            patterns << p.trimmed().toUpper();
    return filter.description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QString runOpenDialog(const OpenFileRequest &request)
{
    QFileDialog dialog(request.owner);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(request.folder);
    if (!request.caption.isEmpty())
        dialog.setWindowTitle(request.caption);
    if (!request.fileName.isEmpty() && !request.fileName.contains(u'*'))
        dialog.selectFile(request.fileName);
    QStringList filters;
    for (const OpenFileRequest::Filter &f : request.filters)
        filters << nameFilter(f);
    dialog.setNameFilters(filters);
    if (request.selectedFilter >= 0 && request.selectedFilter < filters.size())
        dialog.selectNameFilter(filters.at(request.selectedFilter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

bool SAVEIT(QWidget *owner)
{
    platform::TEXTBOX box(owner, QStringLiteral("Changes have been made."), QStringLiteral("Save those changes?"));
    box.TYPE(platform::MB_YESNO | platform::MB_ICONQUESTION);
    return box.SHOW() == platform::BOXREPLYYES;
}

platform::Hook<OpenFileHandler> &openFileHook()
{
    static platform::Hook<OpenFileHandler> hook;
    return hook;
}

QString OPENFILE(const OpenFileRequest &request)
{
    if (const OpenFileHandler &handler = openFileHook().get())
        return handler(request);
    return runOpenDialog(request);
}

QString GETIMAGEFILE(QWidget *owner)
{
    OpenFileRequest request;
    request.owner = owner;
    request.fileName = QStringLiteral("*.bmp;*.jpg;*.pcx;*.tif");
    request.folder = platform::GetDefault();
    request.filters = {
        {QStringLiteral("All Pictures"), QStringLiteral("*.bmp;*.jpg;*.pcx;*.tif")},
        {QStringLiteral("All files"), QStringLiteral("*.*")},
        {QStringLiteral("BMP - OS/2 or Windows Bitmap"), QStringLiteral("*.bmp")},
        {QStringLiteral("JPG - JPEG - JFIF Compliant"), QStringLiteral("*.jpg")},
        {QStringLiteral("PCX - Zsoft Paintbrush"), QStringLiteral("*.pcx")},
        {QStringLiteral("TIF - Tagged Image File Format"), QStringLiteral("*.tif")},
    };
    request.selectedFilter = 0;
    if (const OpenFileHandler &handler = openFileHook().get())
        return handler(request);
    return runOpenDialog(request);
}

QObject *_GETFIELDOBJ(QObject *window, int n)
{
    if (!window || n < 1 || n > 10)
        return nullptr;
    return window->findChild<QObject *>(QStringLiteral("OEDIT") + QString::number(n), Qt::FindDirectChildrenOnly);
}

} // namespace objects
