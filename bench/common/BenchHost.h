#pragma once
// What the benchmarks that open a layout in an editor share: the shell as a card editor
// needs it, doing nothing (its recent selection is the layout they open), and the data
// folder they make their tables and pictures in.
#include "editor/EditorHost.h"
#include "objects/FontStateHost.h"

#include <utility>

#include <QImage>
#include <QString>
#include <QTemporaryDir>

namespace bench {

// The shell, doing nothing; its recent selection is the layout a benchmark opens.
struct BenchHost : editor::EditorHost
{
    BenchHost(QString format, QString layout) : format_(std::move(format)), layout_(std::move(layout)) {}

    objects::FontState font;
    RecentSelection recentSelection(int) const override { return {format_, layout_}; }
    void GETLAST5() override {}
    void showToolbar() override {}
    bool isToolbarItemEnabled(int) const override { return true; }
    void setToolbarItemEnabled(int, bool) override {}
    void setFontBoxesEnabled(bool) override {}
    void setStatusText(const QString &) override {}
    void setMessageText(const QString &) override {}
    objects::FontState &fontState() override { return font; }
    void SETFONTINFO() override {}
    void SETALIGNMENT() override {}
    void setActiveEditor(editor::VELLORAS *) override {}
    void REMOVECHILD(editor::VELLORAS *) override {}
    bool isQuitting() const override { return false; }
    void OPENVELLORAS4(const QString &) override {}
    void OPENVELLORAS6(const QString &) override {}
    void OPENVELLORAS8(const QString &) override {}
    void OPENVELLORAS8A(const QString &) override {}
    void showHelpTopic(const QString &) override {}

private:
    QString format_, layout_;
};

// The data folder a benchmark makes its tables and pictures in, for the whole run.
inline QTemporaryDir &dataFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// A file of the data folder.
inline QString at(const QString &name) { return dataFolder().filePath(name); }

// The picture written into the data folder as a BMP, as a scanner leaves it; its path.
inline QString picture(const QString &name, const QImage &img)
{
    img.save(at(name), "BMP");
    return at(name);
}

} // namespace bench
