#include "shell/BrowseWindow.h"

#include "data/TableFaults.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/FileSpec.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"
#include "shell/ShellWindow.h"
#include "shell/ToolbarIcons.h"
#include "printing/PrinterSetup.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using platform::db::DBSERVER;

namespace shell {

namespace {

// Table errors come to the browse window itself, rather than to the program's error
// handler, while the scope stands: the window says what went wrong in its own words.
struct ThrownErrors
{
    platform::ScopedHook<platform::ErrorBlock> block{platform::errorBlockHook(), platform::ErrorBlock()};
};

QString openFailure(const platform::ERROR &e)
{
    if (e.isSharingConflict())
        return QStringLiteral("the file is in use by another workstation");
    if (data::tableFault(e) == data::TableFault::Damaged)
        return QStringLiteral("the file is damaged or is not a DBF table");
    if (e.OSCODE == 2 || e.OSCODE == 3)
        return QStringLiteral("the file cannot be found");
    return e.DESCRIPTION.isEmpty() ? QStringLiteral("the file cannot be read") : e.DESCRIPTION;
}

void fileOpenError(QWidget *owner, const QString &text)
{
    platform::TEXTBOX box(owner, QStringLiteral("File Open Error"), text, platform::MB_OK);
    box.SHOW();
    box.DESTROY();
}

TableChoice askForTable(QWidget *owner)
{
    QFileDialog dialog(owner, QString(), platform::GetDefault(), QStringLiteral("*.dbf"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto *readOnly = new QCheckBox(QStringLiteral("&Read only"), &dialog);
    readOnly->setChecked(true);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(readOnly, grid->rowCount(), 0, 1, -1);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(), readOnly->isChecked()};
}

} // namespace

platform::Hook<TableOpenDialog> &tableOpenDialogHook()
{
    static platform::Hook<TableOpenDialog> hook;
    return hook;
}

// ---- the window -------------------------------------------------------------------------

std::unique_ptr<DBSERVER> STDDATAWINDOW::openServer(const QString &fileName, bool readOnly)
{
    ThrownErrors thrown;
    auto server = std::make_unique<DBSERVER>(platform::FILESPEC(fileName), std::nullopt, readOnly);
    if (const platform::ERROR *status = server->STATUS())
        throw *status;
    // The first record is read whole, memos too: a table damaged there opens no window.
    server->GOTOP();
    for (int pos = 1; pos <= server->FCOUNT() && !server->EOF_(); ++pos)
        server->FIELDGET(pos);
    if (!server->isOpen())
        throw platform::makeError(QStringLiteral("DBSERVER"), platform::EG_OPEN, QStringLiteral("OPEN"),
                                  QStringLiteral("The table did not open"), fileName);
    return server;
}

STDDATAWINDOW::STDDATAWINDOW(STANDARDSHELLWINDOW *owner, const QString &fileName, std::unique_ptr<DBSERVER> server)
    : owner_(owner), fileName_(fileName), server_(std::move(server))
{
    Q_ASSERT(server_);
    // Its own copy of the shell's menu: the items run the shell's commands (or this
    // window's, as the command rule finds them).
    menu_ = new STANDARDSHELLMENU(this);
    connect(menu_, &MENU::commandChosen, this, [this](int id) {
        if (owner_ && menu_)
            owner_->dispatchCommand(menu_->hyperLabel(id).name());
    });
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu_);
    buildForm();
    layout->addWidget(form_, 1);

    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString &text, const QString &name, auto move) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, move);
        buttons->addWidget(b);
    };
    button(QStringLiteral("&First"), QStringLiteral("FIRST"), [this] { goTop(); });
    button(QStringLiteral("&Previous"), QStringLiteral("PREVIOUS"), [this] { skip(-1); });
    button(QStringLiteral("&Next"), QStringLiteral("NEXT"), [this] { skip(1); });
    button(QStringLiteral("&Last"), QStringLiteral("LAST"), [this] { goBottom(); });
    position_ = new QLabel(this);
    position_->setObjectName(QStringLiteral("POSITION"));
    buttons->addStretch(1);
    buttons->addWidget(position_);
    layout->addLayout(buttons);

    setWindowTitle(QStringLiteral("Browse Database: ") + fileName);
    setWindowIcon(programIcon());
    showRecord();
}

STDDATAWINDOW::~STDDATAWINDOW() { DESTROY(); }

void STDDATAWINDOW::buildForm()
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget(scroll);
    auto *form = new QFormLayout(inner);
    const platform::db::DbfTable &table = server_->area().table();
    for (const platform::db::FieldDef &f : table.fields()) {
        QWidget *shown = nullptr;
        if (f.type == 'M') {
            auto *memo = new QPlainTextEdit(inner);
            memo->setReadOnly(true);
            memo->setMaximumHeight(memo->fontMetrics().lineSpacing() * 6);
            shown = memo;
        } else {
            auto *edit = new QLineEdit(inner);
            edit->setReadOnly(true);
            shown = edit;
        }
        shown->setObjectName(f.name);
        auto *label = new QLabel(f.name, inner);
        label->setBuddy(shown);
        form->addRow(label, shown);
        fields_ << shown;
    }
    scroll->setWidget(inner);
    form_ = scroll;
}

void STDDATAWINDOW::showRecord()
{
    QStringList values;
    QString where;
    {
        ThrownErrors thrown;
        try {
            const bool onRecord = !server_->EOF_();
            for (int pos = 1; pos <= fields_.size(); ++pos)
                values << (onRecord ? server_->FIELDGET(pos).asString() : QString());
            where = onRecord ? QStringLiteral("Record %1 of %2").arg(server_->RECNO()).arg(server_->RECCOUNT())
                             : QStringLiteral("No records");
        } catch (const platform::ERROR &e) {
            values.clear();
            where = QStringLiteral("Record %1 cannot be shown - %2").arg(server_->RECNO()).arg(openFailure(e));
        }
    }
    for (int i = 0; i < fields_.size(); ++i) {
        const QString text = i < values.size() ? values[i] : QString();
        if (auto *memo = qobject_cast<QPlainTextEdit *>(fields_[i]))
            memo->setPlainText(text);
        else if (auto *edit = qobject_cast<QLineEdit *>(fields_[i]))
            edit->setText(text);
    }
    position_->setText(where);
}

void STDDATAWINDOW::moveRecord(const std::function<void(DBSERVER &)> &move)
{
    {
        // A record that cannot be reached leaves the window where the table stands:
        // showRecord says what is wrong with it.
        ThrownErrors thrown;
        try {
            move(*server_);
        } catch (const platform::ERROR &) {
        }
    }
    showRecord();
}

void STDDATAWINDOW::goTop()
{
    moveRecord([](DBSERVER &server) { server.GOTOP(); });
}

void STDDATAWINDOW::goBottom()
{
    moveRecord([](DBSERVER &server) { server.GOBOTTOM(); });
}

void STDDATAWINDOW::skip(int count)
{
    moveRecord([count](DBSERVER &server) {
        server.SKIP(count);
        // Past either end the window stays on the last or the first record.
        if (server.EOF_())
            server.GOBOTTOM();
        else if (server.BOF())
            server.GOTOP();
    });
}

void STDDATAWINDOW::VIEWAS(const QString &view)
{
    // The form is the one view there is.
    if (view.compare(QLatin1String("FORMVIEW"), Qt::CaseInsensitive) == 0)
        form_->show();
}

void STDDATAWINDOW::FILEPRINT()
{
    if (!owner_)
        return;
    QPrinter *printer = owner_->PRINTER();
    if (!printing::mayReplaceOutputFile(this, *printer))
        return;
    QPainter painter;
    if (!painter.begin(printer)) {
        platform::WARNINGBOX box(this, QStringLiteral("Print"), QStringLiteral("The printer cannot be used."));
        box.SHOW();
        return;
    }
    // The form as shown, scaled to the page's width at most.
    const QRect page = painter.viewport();
    const double scale = std::min(1.0 * page.width() / std::max(1, width()), 1.0 * printer->resolution() / 96);
    painter.scale(scale, scale);
    render(&painter);
    painter.end();
}

void STDDATAWINDOW::FILECLOSE()
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && frame->widget() == this)
        frame->close();
    else
        close();
}

void STDDATAWINDOW::DESTROY()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    if (server_)
        server_->CLOSE();
    if (owner_)
        owner_->REMOVECHILD(static_cast<QObject *>(this));
}

// ---- the shell's side ------------------------------------------------------------------

void STANDARDSHELLWINDOW::DROP(const QStringList &files)
{
    for (const QString &name : files) {
        // A file gone since it was dropped is passed over.
        if (platform::File(name))
            DOOPENFILE(name);
    }
}

void STANDARDSHELLWINDOW::FILEOPEN()
{
    const TableOpenDialog &hook = tableOpenDialogHook().get();
    const TableChoice choice = hook ? hook(this) : askForTable(this);
    if (!choice.fileName.isEmpty())
        DOOPENFILE(choice.fileName, choice.readOnly);
}

STDDATAWINDOW *STANDARDSHELLWINDOW::DOOPENFILE(const QString &fileName, bool readOnly)
{
    if (fileName.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
        return NEWDATAWINDOW(fileName, readOnly);
    fileOpenError(this, QStringLiteral("Cannot open ") + fileName + QStringLiteral(" - Not a DBF file"));
    return nullptr;
}

STDDATAWINDOW *STANDARDSHELLWINDOW::NEWDATAWINDOW(const QString &fileName, bool readOnly)
{
    std::unique_ptr<DBSERVER> server;
    try {
        server = STDDATAWINDOW::openServer(fileName, readOnly);
    } catch (const platform::ERROR &e) {
        fileOpenError(this, QStringLiteral("Cannot open ") + fileName + QStringLiteral(" - ") + openFailure(e) + QLatin1Char('.'));
        return nullptr;
    }
    auto *window = new STDDATAWINDOW(this, fileName, std::move(server));
    window->VIEWAS(QStringLiteral("FORMVIEW"));
    QMdiSubWindow *frame = addChildWindow(window, true);
    frame->show();
    mdi_->setActiveSubWindow(frame);
    return window;
}

} // namespace shell
