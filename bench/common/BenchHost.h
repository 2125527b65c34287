#pragma once
// What the benchmarks that open a layout in an editor share: the shell as a card editor
// needs it, doing nothing (its recent selection is the layout they open), and the data
// folder they make their tables and pictures in.
#include "data/Formats.h"
#include "data/Layouts.h"
#include "editor/EditorHost.h"
#include "platform/db/WorkArea.h"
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
    void commandStateChanged(const platform::gui::CommandTable &) override {}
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

// The formats and layout tables of a benchmark's data folder, written once: one format
// record and one layout record, whose slots are filled in turn from slot 1; finish()
// blanks the rest, stamps the record and closes the tables.
class LayoutWriter
{
public:
    struct Format
    {
        QString id, description;
        double cardWidthInches = 0, cardHeightInches = 0, cardsPerSheet = 0;
        int widthPixels = 0, heightPixels = 0;
    };
    LayoutWriter(const Format &format, const QString &layout)
    {
        data::FORMATS::createTable(at(QStringLiteral("formats.dbf")));
        platform::db::WorkArea formats;
        formats.open(at(QStringLiteral("formats.dbf")), false, false);
        formats.append();
        formats.fieldPut(u"FOID", format.id);
        formats.fieldPut(u"FODE", format.description);
        formats.fieldPut(u"SUBW", format.cardWidthInches);
        formats.fieldPut(u"SUBH", format.cardHeightInches);
        formats.fieldPut(u"NSUB", format.cardsPerSheet);
        formats.fieldPut(u"SHIG", double(format.heightPixels));
        formats.fieldPut(u"SWID", double(format.widthPixels));
        formats.close();

        data::LAYOUTS::createTable(at(QStringLiteral("layout.dbf")));
        layouts_.open(at(QStringLiteral("layout.dbf")), false, false);
        layouts_.append();
        layouts_.fieldPut(u"FOID", format.id);
        layouts_.fieldPut(u"LODE", layout);
    }
    void put(const QString &descriptor, const QString &content)
    {
        layouts_.fieldPut(QStringLiteral("OB%1").arg(slot_), descriptor);
        layouts_.fieldPut(QStringLiteral("OT%1").arg(slot_), content);
        ++slot_;
    }
    void finish()
    {
        for (; slot_ <= 42; ++slot_)
            layouts_.fieldPut(QStringLiteral("OB%1").arg(slot_), QString(80, QLatin1Char(' ')));
        layouts_.fieldPut(u"DSTAMP", QStringLiteral("20240101"));
        layouts_.fieldPut(u"TSTAMP", QStringLiteral("10:00:00"));
        layouts_.close();
    }

private:
    platform::db::WorkArea layouts_;
    int slot_ = 1;
};

} // namespace bench
