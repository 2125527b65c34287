#pragma once
// The prayer tests' fixtures: a prayers.dbf with its title index made by code in the
// test's data folder, the table read back, and a bare window holding the working
// controls of a prayer window with the shared editing rules over them.
#include "data/VlPrayers.h"
#include "objects/MultiRich.h"
#include "platform/db/WorkArea.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Hook.h"
#include "platform/runtime/Value.h"
#include "prayers/PrayerDialogs.h"
#include "prayers/PrayerRecordEditing.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace prayertest {

struct Prayer
{
    QString title;
    QString text;
    QString font = QString(); // empty: the default specification
};

// The caption of the question about unsaved changes.
inline const QString kSaveCaption = QStringLiteral("Changes have been made.");

// Three prayers, stored out of title order.
inline const std::vector<Prayer> kThree = {
    {QStringLiteral("Beta"), QStringLiteral("beta text")},
    {QStringLiteral("Alpha"), QStringLiteral("alpha text")},
    {QStringLiteral("Gamma"), QStringLiteral("gamma text")},
};

// While it stands, answers the delete confirmation DELPRAYER with OK (1) or Cancel (0)
// and remembers the title each showed. Any other dialog is noted and left to be
// cancelled.
class DeleteAnswer
{
public:
    explicit DeleteAnswer(int result = 1)
        : hook_(platform::gui::dialogDriverHook(), [this, result](QDialog &d) {
              auto *confirm = qobject_cast<prayers::DELPRAYER *>(&d);
              shown << (confirm ? confirm->THESINGLELINEEDIT1->text() : QStringLiteral("(other dialog)"));
              if (confirm)
                  (result == 1 ? confirm->PUSHBUTTON1 : confirm->PUSHBUTTON2)->click();
          })
    {
    }
    QStringList shown;

private:
    platform::ScopedHook<platform::gui::DialogDriver> hook_;
};

inline QString padded(const QString &title) { return data::VLPRAYERS::prayerTitle(title); }

// Types text as a keyboard would, any character (QTest::keyClicks takes Latin-1 only): a
// character beyond the 16-bit range comes as one key with its two halves.
inline void typeInto(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString character(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            character += text.at(++i);
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, character, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, character, Qt::NoModifier);
    }
}

// prayers.dbf (and prname.ntx) in the default folder with these prayers, in this
// physical order.
inline void makePrayers(const QString &folder, const std::vector<Prayer> &prayers)
{
    const QString table = folder + QStringLiteral("prayers.dbf");
    data::VLPRAYERS::createTable(table);
    {
        platform::db::WorkArea area;
        area.open(table, false, false);
        area.createIndex(folder + QStringLiteral("prname.ntx"), QStringLiteral("PRNAME"), false);
    }
    data::VLPRAYERS server;
    for (const Prayer &p : prayers) {
        server.APPEND();
        server.FIELDPUT(QStringLiteral("PRNAME"), platform::Value(padded(p.title)));
        server.FIELDPUT(QStringLiteral("PRTEXT"), platform::Value(p.text));
        server.FIELDPUT(QStringLiteral("PRTYP"), platform::Value(QStringLiteral("P")));
        server.FIELDPUT(QStringLiteral("P_FONT"),
                        platform::Value(p.font.isEmpty() ? QStringLiteral("10-1340000Arial") + QString(27, u' ')
                                                               + QStringLiteral("000000000")
                                                         : p.font));
    }
    server.COMMIT();
    server.CLOSE();
}

// Every prayer not deleted, in title order, titles without trailing blanks.
inline std::vector<Prayer> readPrayers()
{
    std::vector<Prayer> out;
    data::VLPRAYERS server{platform::Value(), platform::Value(true), platform::Value(true)};
    for (server.GOTOP(); !server.EOF_(); server.SKIP(1))
        out.push_back({server.FIELDGET(QStringLiteral("PRNAME")).toText().trimmed(),
                       server.FIELDGET(QStringLiteral("PRTEXT")).toText(),
                       server.FIELDGET(QStringLiteral("P_FONT")).toText()});
    return out;
}

inline QStringList titles()
{
    QStringList out;
    for (const Prayer &p : readPrayers())
        out << p.title;
    return out;
}

inline QString textOf(const QString &title)
{
    for (const Prayer &p : readPrayers())
        if (p.title == title)
            return p.text;
    return QStringLiteral("(missing)");
}

// The working controls of a prayer window and the editing rules over them.
class EditingWindow : public QWidget
{
public:
    explicit EditingWindow(const prayers::PrayerWindowPolicy &policy)
    {
        list = new QListWidget(this);
        title = new QLineEdit(this);
        text = new objects::MULTIRICH(this, 100, QRect(200, 0, 300, 300), this);
        save = new QPushButton(QStringLiteral("&Save"), this);
        remove = new QPushButton(QStringLiteral("&Delete"), this);
        edit = new QPushButton(QStringLiteral("&Edit"), this);
        editing = new prayers::PrayerRecordEditing({this, list, title, text, {save, remove, edit}}, policy, this);
    }

    // The user types a new title (or text): the controls' own signals mark the change.
    void typeTitle(const QString &t)
    {
        title->selectAll();
        QTest::keyClick(title, Qt::Key_Delete);
        typeInto(title, t);
    }
    void typeText(const QString &t)
    {
        text->selectAll();
        typeInto(text, t);
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text().trimmed();
        return out;
    }
    QString current() const { return list->currentItem() ? list->currentItem()->text().trimmed() : QString(); }
    // A click on the list entry of that title.
    void choose(const QString &t)
    {
        const auto found = list->findItems(padded(t), Qt::MatchExactly);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
    }
    QString plain() const { return text->toPlainText(); }

    QListWidget *list;
    QLineEdit *title;
    objects::MULTIRICH *text;
    QPushButton *save;
    QPushButton *remove;
    QPushButton *edit;
    prayers::PrayerRecordEditing *editing;
};

// Whether another server (another workstation's window) can lock the prayer now.
inline bool othersCanLock(const QString &title)
{
    data::VLPRAYERS other;
    if (!other.seekTitle(title))
        return false;
    const bool locked = other.RLOCK();
    other.CLOSE();
    return locked;
}

} // namespace prayertest
