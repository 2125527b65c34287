#include "prayers/PrayerRecordEditing.h"

#include "platform/db/DbFile.h"

#include "card/FontSpec.h"
#include "data/TableFaults.h"
#include "objects/FontObjects.h"
#include "objects/MultiRich.h"
#include "objects/ObjectDialogs.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/ErrorCatch.h"
#include "platform/runtime/MessageBox.h"
#include "prayers/PrayerDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QThread>

namespace prayers {

using platform::Value;

namespace {

QString field(data::VLPRAYERS &server, const char *name)
{
    return server.FIELDGET(QString::fromLatin1(name)).toText();
}

// Tries the lock, asking Retry/Cancel while another workstation holds the record.
// False after Cancel.
bool lockOrAsk(const std::function<bool()> &tryLock, const QString &text)
{
    while (!tryLock()) {
        platform::TEXTBOX box(nullptr, kLockCaption, text, platform::MB_RETRYCANCEL | platform::MB_ICONQUESTION);
        if (box.SHOW() != platform::BOXREPLYRETRY)
            return false;
    }
    return true;
}

// While one stands, every error the tables raise in the window's own event loop is
// thrown to the window's code, which tells the user in its own words and goes on: the
// error handler would offer no more than ending the program for a damaged file, a
// journal of the data upkeep that cannot be used or a missing index, and the user's
// typing with it. A file another workstation holds still goes to the handler, which
// answers it silently for the in-use watch; so does an error raised in a nested event
// loop (a box the window asks in), which an exception must not cross.
class TableSteps
{
public:
    TableSteps()
        : loopLevel_(QThread::currentThread()->loopLevel()),
          hook_(platform::errorBlockHook(), [this](platform::ERROR &e) -> Value {
              if (!(e.CANDEFAULT && e.isSharingConflict()) && QThread::currentThread()->loopLevel() == loopLevel_)
                  throw e;
              const platform::ErrorBlock &previous = hook_.previous();
              if (!previous)
                  throw e;
              return previous(e);
          })
    {
    }
    TableSteps(const TableSteps &) = delete;
    TableSteps &operator=(const TableSteps &) = delete;

private:
    int loopLevel_;
    platform::ScopedHook<platform::ErrorBlock> hook_;
};

// Runs steps that only tidy up after a failure the user has been told of already.
template <typename F> bool quietly(F &&steps)
{
    platform::ErrorCatch quiet;
    try {
        steps();
    } catch (const platform::ERROR &) {
        return false;
    }
    return !quiet.caught();
}

// Tells of a failed table step in a box over the window: a known fault in its own
// words, with consequence after "so"; any other failure (a journal of the data upkeep
// that cannot be used, a file gone) under caption, with the consequence above its
// description and its file.
void tell(QWidget *window, const platform::ERROR &e, const QString &caption, const QString &consequence)
{
    QString lead = consequence + QLatin1Char('.');
    lead[0] = lead[0].toUpper();
    data::warnTableTrouble(window, e, caption, consequence, lead);
}

// A write refused because the table's files changed under the window: put back as new
// files under their names, or an older copy written over them in place. Nothing was
// written; the prayer is to be found anew in the table the folder holds now.
bool changedUnder(const platform::ERROR &e)
{
    return e.SUBCODE == platform::db::kSubcodeNotInPlace || e.SUBCODE == platform::db::kSubcodeRecordChanged;
}

// The entries of a list, to be put back when a refill fails half-way.
QStringList entriesOf(const QListWidget &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->flags().testFlag(Qt::ItemIsSelectable))
            out << list.item(i)->text();
    return out;
}

// Loading fills the controls, which must not count as the user's changes.
class Loading
{
public:
    explicit Loading(int &depth) : depth_(depth) { ++depth_; }
    ~Loading() { --depth_; }
    Loading(const Loading &) = delete;
    Loading &operator=(const Loading &) = delete;

private:
    int &depth_;
};

} // namespace

QString withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

PrayerRecordEditing::PrayerRecordEditing(const PrayerControls &controls, const PrayerWindowPolicy &policy,
                                         QObject *parent)
    : QObject(parent), controls_(controls), policy_(policy)
{
    CPFONT = card::fontspec::newPrayer();
    controls_.list->setSortingEnabled(true);
    connect(controls_.list, &QListWidget::currentItemChanged, this, [this] {
        if (!loading_)
            LISTBOXSELECT();
    });
    connect(controls_.title, &QLineEdit::textEdited, this, &PrayerRecordEditing::EDITCHANGE);
    // Formatting changes the document as much as typing does: both count as changes.
    connect(controls_.text, &QTextEdit::textChanged, this, &PrayerRecordEditing::EDITCHANGE);
    controls_.text->installEventFilter(this);
}

PrayerRecordEditing::~PrayerRecordEditing() = default;

bool PrayerRecordEditing::openServer()
{
    data::InUseWatch watch;
    std::unique_ptr<data::VLPRAYERS> server;
    std::optional<platform::ERROR> failure;
    {
        // The first failure to open the prayers (a damaged table, a journal of the data
        // upkeep that cannot be used, a table file gone) is kept and answered with the
        // default, so the open ends with the server closed and the window tells of it in
        // its own words, keeping what the user typed: the error handler would offer no
        // more than ending the program for some of these. A table another workstation
        // holds still goes to the error handler, which answers it silently for the
        // in-use watch.
        platform::ErrorCatch note(platform::ErrorCatch::Passing::SharingConflicts);
        server = std::make_unique<data::VLPRAYERS>();
        failure = std::move(note.first);
    }
    if (watch.refused(*server)) {
        openFailure_ = watch.failure(*server);
        server->CLOSE();
        data::showListInUse(*controls_.list);
        return false;
    }
    if (failure || !server->isOpen()) {
        // A table whose index failed to open, or that did not open at all: either way
        // the window works on no table, rather than on one it cannot find prayers in.
        if (!failure)
            failure = server->STATUS()
                          ? *server->STATUS()
                          : platform::makeError(QStringLiteral("DBSERVER"), platform::EG_OPEN, QStringLiteral("OPEN"),
                                                QStringLiteral("Table not opened"), server->fileName());
        openFailure_ = std::move(failure);
        server->CLOSE();
        controls_.list->clear();
        controls_.list->setEnabled(false);
        return false;
    }
    openFailure_.reset();
    server_ = std::move(server);
    controls_.list->setEnabled(true);
    return true;
}

void PrayerRecordEditing::tellNoTable(const QString &caption, const QString &consequence, const QString &lead)
{
    if (openFailure_)
        data::warnTableTrouble(controls_.window, *openFailure_, caption, consequence, lead);
}

bool PrayerRecordEditing::open()
{
    Loading loading(loading_);
    LNEWPRAYER = false;
    server_.reset();
    if (!openServer()) {
        // Standing ready for a new prayer: what the user types is kept for a save once
        // the table can be had again.
        load(FaceRule::DefaultWhenBlank);
        // The words for a table in use name the prayers before "so"; those for a
        // damaged one only the file.
        const bool inUse = openFailure_ && openFailure_->isSharingConflict();
        tellNoTable(kNotShownCaption, inUse ? kCannotShow : QStringLiteral("the prayers cannot be shown"),
                    QStringLiteral("The prayers could not be opened, so they cannot be shown."));
        return false;
    }
    try {
        TableSteps steps;
        fillListFromOwnServer();
    } catch (const platform::ERROR &e) {
        // A list that stops short would look complete: the window works on no table, as
        // when it could not be opened, and each save asks for it again.
        loseTable(e);
        load(FaceRule::DefaultWhenBlank);
        tellNoTable(kNotShownCaption, QStringLiteral("the prayers cannot be shown"),
                    QStringLiteral("The prayers could not be read, so they cannot be shown."));
        return false;
    }
    // The first prayer in title order; without the title index, the first the list shows.
    const QString first = server_->ORDER() > 0 || controls_.list->count() == 0 ? QString() : controls_.list->item(0)->text();
    if (!showPrayer([&] { return first.isEmpty() ? server_->GOTOP() : server_->findTitle(first); },
                    FaceRule::DefaultWhenBlank))
        return true;
    if (!server_->EOF_())
        controls_.list->setFocus(Qt::OtherFocusReason);
    else
        controls_.title->setFocus(Qt::OtherFocusReason);
    return true;
}

void PrayerRecordEditing::loseTable(const platform::ERROR &e)
{
    openFailure_ = e;
    if (server_)
        quietly([&] { server_->CLOSE(); });
    server_.reset();
    const Loading loading(loading_);
    controls_.list->clear();
    controls_.list->setEnabled(false);
}

bool PrayerRecordEditing::showPrayer(const std::function<void()> &position, FaceRule faceRule,
                                     const QString &consequence)
{
    try {
        TableSteps steps;
        position();
        // Editing unless the lock is refused, and that before the prayer is shown: its
        // controls are loaded read-only or not.
        if (!server_->EOF_())
            takeLock();
        load(faceRule);
    } catch (const platform::ERROR &e) {
        // The prayer cannot be read whole (its text past the end of a cut memo file, a
        // damaged index, a file gone): the window shows none and stands ready for a new
        // prayer, holding no lock, so nothing is written over a prayer it could not read.
        standEmpty();
        tell(controls_.window, e, QStringLiteral("Prayer not shown"), consequence);
        return false;
    }
    return true;
}

void PrayerRecordEditing::standEmpty()
{
    if (server_)
        quietly([&] {
            server_->UNLOCK();
            goToEnd();
        });
    const Loading loading(loading_);
    showBlank();
    LNEWPRAYER = true;
    clearModified();
    LCHANGED = false;
}

void PrayerRecordEditing::LISTFILL()
{
    Loading loading(loading_);
    data::InUseWatch watch;
    data::VLPRAYERS reader{Value(), Value(true), Value(true)};
    if (watch.refused(reader)) {
        // The titles listed stay: an emptied list would read as a table without prayers.
        data::warnTableTrouble(controls_.window, watch.failure(reader), kNotShownCaption, kCannotUpdateList);
        return;
    }
    if (!reader.isOpen())
        throw reader.STATUS() ? *reader.STATUS()
                              : platform::makeError(QStringLiteral("DBSERVER"), platform::EG_OPEN, QStringLiteral("OPEN"),
                                                    QStringLiteral("Table not opened"), reader.fileName());
    QStringList titles;
    for (reader.GOTOP(); !reader.EOF_(); reader.SKIP(1))
        titles << field(reader, "PRNAME");
    reader.CLOSE();
    // Filled only once read whole: a failure half-way leaves the list as it was.
    controls_.list->clear();
    controls_.list->addItems(titles);
}

void PrayerRecordEditing::fillListFromOwnServer()
{
    QStringList titles;
    for (server_->GOTOP(); !server_->EOF_(); server_->SKIP(1))
        titles << field(*server_, "PRNAME");
    Loading loading(loading_);
    controls_.list->clear();
    controls_.list->addItems(titles);
}

void PrayerRecordEditing::UPDATEDISABLE(bool disable)
{
    viewOnly_ = disable;
    for (QWidget *button : std::as_const(controls_.editingButtons))
        if (button)
            button->setEnabled(!disable);
    controls_.text->setReadOnly(disable);
    // Viewing only means the title cannot be changed either: there is nothing to save.
    controls_.title->setReadOnly(disable);
    if (disable)
        LCHANGED = false;
}

bool PrayerRecordEditing::takeLock()
{
    if (!server_ || server_->EOF_())
        return false;
    UPDATEDISABLE(false);
    if (lockOrAsk([this] { return server_->RLOCK(); }, kLockText))
        return true;
    UPDATEDISABLE(true);
    return false;
}

void PrayerRecordEditing::applyFont(const QString &spec)
{
    controls_.text->setFont(objects::FONTOBJECT(spec));
    const QColor colour = card::fontspec::colour(spec);
    QPalette palette = controls_.text->palette();
    palette.setColor(QPalette::Text, colour);
    controls_.text->setPalette(palette);
    controls_.text->setTextColor(colour);
}

void PrayerRecordEditing::load(FaceRule faceRule)
{
    const bool atEnd = !server_ || server_->EOF_();
    if (atEnd) {
        if (server_)
            server_->UNLOCK();
        const Loading loading(loading_);
        showBlank();
        // With no prayer to show the window stands ready for a new one, so what the user
        // types there is saved as a prayer rather than silently dropped.
        LNEWPRAYER = true;
        clearModified();
        LCHANGED = false;
        return;
    }
    // Read whole before anything is shown: a record that cannot be read leaves the
    // controls as they were.
    QString spec = field(*server_, "P_FONT");
    const QString text = field(*server_, "PRTEXT");
    const QString stored = field(*server_, "PRNAME");
    const Loading loading(loading_);
    if (faceRule == FaceRule::DefaultWhenBlank && !card::fontspec::hasFace(spec))
        spec = card::fontspec::newPrayer();
    CPFONT = spec;
    applyFont(CPFONT);
    LNEWPRAYER = false;
    controls_.text->setContent(text);
    showTitle(stored);
    selectInList(data::VLPRAYERS::prayerTitle(stored));
    CPNAME = withoutTrailingBlanks(stored);
    shownTitle_ = stored;
    shownRecord_ = server_->RECNO();
    clearModified();
    LCHANGED = false;
}

void PrayerRecordEditing::showBlank()
{
    CPFONT = card::fontspec::newPrayer();
    applyFont(CPFONT);
    UPDATEDISABLE(false);
    controls_.text->setContent(QString());
    controls_.title->clear();
    selectInList(QString());
    shownTitle_.clear();
    shownRecord_ = 0;
}

void PrayerRecordEditing::showTitle(const QString &stored)
{
    controls_.title->setText(policy_.showTitleTrimmed ? stored.trimmed() : stored);
}

void PrayerRecordEditing::selectInList(const QString &stored)
{
    const QSignalBlocker block(controls_.list);
    const QList<QListWidgetItem *> found =
        stored.isEmpty() ? QList<QListWidgetItem *>() : controls_.list->findItems(stored, Qt::MatchExactly);
    if (found.isEmpty()) {
        controls_.list->setCurrentItem(nullptr);
        controls_.list->clearSelection();
    } else {
        controls_.list->setCurrentItem(found.first());
    }
}

void PrayerRecordEditing::clearModified()
{
    controls_.title->setModified(false);
    controls_.text->document()->setModified(false);
}

bool PrayerRecordEditing::settlePendingChanges()
{
    if (!LCHANGED || viewOnly_)
        return true;
    if (!objects::SAVEIT(controls_.window)) {
        LCHANGED = false;
        clearModified();
        return true;
    }
    return SAVE();
}

bool PrayerRecordEditing::LISTBOXSELECT()
{
    QListWidgetItem *chosen = controls_.list->currentItem();
    if (!chosen)
        return false;
    const QString wanted = chosen->text();
    listRefilledBySave_ = false;
    if (!settlePendingChanges()) {
        // The user stays with the edits: the list goes back to the prayer shown.
        selectInList(LNEWPRAYER ? QString() : data::VLPRAYERS::prayerTitle(shownTitle_));
        return false;
    }
    // The window let go of the table: the prayer chosen is looked for in the table as
    // it is now.
    if (!server_ && !openAnew()) {
        tellNoTable(kNotShownCaption, QStringLiteral("this prayer cannot be shown"),
                    QStringLiteral("The prayers could not be opened, so this prayer cannot be shown."));
        return false;
    }
    // After a save that refilled the list with a title it wrote, its current entry is
    // the saved prayer; otherwise the prayer chosen (also where the list was filled
    // anew to find the prayer the save wrote).
    QListWidgetItem *current = controls_.list->currentItem();
    CPNAME = withoutTrailingBlanks(listRefilledBySave_ && current ? current->text() : wanted);
    // A title that is no longer found loads the blank record.
    showPrayer([this] { return server_->findTitle(CPNAME); }, FaceRule::DefaultWhenBlank);
    return true;
}

void PrayerRecordEditing::backToShown()
{
    if (shownRecord_ && (server_->EOF_() || server_->RECNO() != shownRecord_))
        server_->GOTO(shownRecord_);
}

void PrayerRecordEditing::standOnShown()
{
    backToShown();
    // Read again where the server went away and back: the table checks a write against
    // the record as read then, so the window checks that it is still its prayer.
    if (!server_->EOF_() && server_->RECNO() == shownRecord_ && !server_->DELETED() && field(*server_, "PRNAME") == shownTitle_)
        return;
    platform::ERROR e = platform::makeError(
        QStringLiteral("PRAYERS"), platform::EG_WRITE, QStringLiteral("WRITE"),
        QStringLiteral("The prayer \"%1\" is no longer where it was read: the prayer files were changed since it "
                       "was read, not through this window (an older copy put back over them, maybe), so nothing "
                       "was written")
            .arg(withoutTrailingBlanks(shownTitle_)),
        server_->fileName());
    e.SUBCODE = platform::db::kSubcodeRecordChanged;
    throw e;
}

void PrayerRecordEditing::goToEnd()
{
    server_->GOBOTTOM();
    server_->SKIP(1);
}

bool PrayerRecordEditing::newPrayer()
{
    if (!settlePendingChanges())
        return false;
    // The window let go of the table (the reindex asked for it): the table as it is now
    // fills the list again. Where it cannot be had, the new prayer is begun all the same,
    // and its save tells why.
    if (!server_ && !openFailure_)
        openAnew();
    if (server_) {
        try {
            TableSteps steps;
            server_->UNLOCK();
            goToEnd();
        } catch (const platform::ERROR &e) {
            // The new prayer is begun all the same: it is looked up and appended when it
            // is saved, wherever the server stands.
            tell(controls_.window, e, kNotShownCaption,
                                   QStringLiteral("the prayers cannot all be read"));
        }
    }
    Loading loading(loading_);
    UPDATEDISABLE(false);
    LNEWPRAYER = true;
    controls_.title->clear();
    controls_.text->setContent(QString());
    selectInList(QString());
    shownTitle_.clear();
    shownRecord_ = 0;
    controls_.title->setFocus(Qt::OtherFocusReason);
    CPFONT = card::fontspec::newPrayer();
    applyFont(CPFONT);
    controls_.text->setTextColor(Qt::black);
    LCHANGED = false;
    clearModified();
    return true;
}

bool PrayerRecordEditing::writePrayer(const QString &title, bool withTitle)
{
    bool ok = true;
    if (withTitle)
        ok = server_->FIELDPUT(QStringLiteral("PRNAME"), Value(data::VLPRAYERS::prayerTitle(title))) && ok;
    ok = server_->FIELDPUT(QStringLiteral("PRTEXT"), Value(controls_.text->content())) && ok;
    ok = server_->FIELDPUT(QStringLiteral("P_FONT"), Value(CPFONT)) && ok;
    return ok;
}

bool PrayerRecordEditing::overwrite(const QString &title)
{
    platform::TEXTBOX ask(controls_.window, kExistsCaption, kExistsText, platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (ask.SHOW() != platform::BOXREPLYYES)
        return false;
    // Added to the lock this window holds: should the overwrite be refused, the prayer
    // being edited must still be this window's.
    if (!lockOrAsk([this] { return server_->RLOCK(server_->RECNO()); }, kOverwriteLockText))
        return false;
    return writePrayer(title, true);
}

void PrayerRecordEditing::refreshList(bool fromOwnServer, const QString &title, uint32_t saved, const QString &gone)
{
    const QStringList before = entriesOf(*controls_.list);
    try {
        TableSteps steps;
        if (fromOwnServer)
            fillListFromOwnServer();
        else
            LISTFILL();
        // Back on the prayer written (or shown after a delete), found as it was left.
        if (saved)
            server_->GOTO(saved);
    } catch (const platform::ERROR &e) {
        // The prayer is written; only the list is not up to date. It keeps the titles it
        // showed (less one deleted), so that it never reads as a table without prayers,
        // and the window stays on the prayer written.
        {
            const Loading loading(loading_);
            QStringList titles = before;
            titles.removeAll(gone);
            controls_.list->clear();
            controls_.list->addItems(titles);
        }
        if (saved)
            quietly([&] { server_->GOTO(saved); });
        tell(controls_.window, e, kNotShownCaption, kCannotUpdateList);
    }
    if (!title.isEmpty())
        selectInList(data::VLPRAYERS::prayerTitle(title));
}

bool PrayerRecordEditing::SAVE()
{
    // A view-only prayer is not this window's to write.
    if (viewOnly_)
        return false;
    const QString title = controls_.title->text().trimmed();
    if (title.isEmpty()) {
        platform::WARNINGBOX(controls_.window, kMissingCaption, kMissingText).SHOW();
        controls_.title->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Stored, the title would read as "?"s and be found as any other title of "?"s.
    if (!data::storableText(controls_.window, title, QStringLiteral("the prayer title"))) {
        controls_.title->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The table could not be had when the window opened or at the last save (another
    // workstation held it, or it failed to open): it is asked for again at every save,
    // and while it cannot be had the user is told why and the prayer stays in the
    // window as typed.
    if (!server_ && !reattachForSave())
        return false;
    if (refuseReadOnly(kCannotSave))
        return false;
    const bool wasNew = LNEWPRAYER;
    const uint32_t edited = wasNew ? 0 : shownRecord_;
    bool appended = false;
    uint32_t overwritten = 0;
    bool listChanges = false;
    {
        const Loading loading(loading_);
        try {
            TableSteps steps;
            if (!writeSave(title, appended, overwritten, listChanges)) {
                dropFailedWrite(appended);
                return false;
            }
        } catch (const platform::ERROR &e) {
            // Nothing half-made may stay behind to be written when the window moves on:
            // the record goes back to what is stored, a new record waiting for the save
            // is dropped (or deleted again, had it reached the table), and the window
            // stands where it stood, with what the user typed. These steps only tidy up:
            // the failure is told once, below.
            const uint32_t kept = dropFailedWrite(appended);
            // A new prayer the table still holds (the disk failing on after its record
            // went in, so it could not be deleted again) is saved, whatever did not
            // follow it: telling the user it cannot be saved would have them save it
            // a second time.
            if (kept && keptNewPrayer(kept, title)) {
                savedDespite(e, kept, title);
                return true;
            }
            quietly([&] {
                if (overwritten && overwritten != edited)
                    server_->area().table().unlockRecord(overwritten);
                if (wasNew) {
                    server_->UNLOCK();
                    goToEnd();
                } else if (edited) {
                    server_->GOTO(edited);
                }
            });
            LNEWPRAYER = wasNew;
            // The files changed under the window: the next save opens the table the
            // folder holds now and finds the prayer there.
            const bool again = changedUnder(e);
            tell(controls_.window, e, kNotSavedCaption, again ? kCannotSaveYet : kCannotSave);
            if (again)
                letGoOfTable();
            return false;
        }
    }
    // Written whole: the window shows the prayer written, whatever the list can show.
    const uint32_t saved = server_->RECNO();
    shownTitle_ = data::VLPRAYERS::prayerTitle(title);
    shownRecord_ = saved;
    LCHANGED = false;
    clearModified();
    if (listChanges) {
        refreshList(policy_.refreshFromOwnServer, title, saved);
        listRefilledBySave_ = true;
    }
    return true;
}

bool PrayerRecordEditing::writeSave(const QString &title, bool &appended, uint32_t &overwritten, bool &listChanges)
{
    if (LNEWPRAYER) {
        if (!server_->findTitle(title)) {
            // Written nowhere yet: the record reaches the table whole with the commit
            // below, or not at all.
            if (!server_->APPEND())
                return false;
            appended = true;
            LNEWPRAYER = false;
            if (!writePrayer(title, true) || !server_->FIELDPUT(QStringLiteral("PRTYP"), Value(QStringLiteral("P"))))
                return false;
        } else {
            overwritten = server_->RECNO();
            if (!overwrite(title)) {
                // Back where the new prayer is being entered.
                goToEnd();
                return false;
            }
            // The window now shows that prayer, locked for the overwrite, and edits it as
            // any prayer chosen: a next save writes it again rather than asking about its
            // own title, and it is the prayer the picker returns.
            LNEWPRAYER = false;
        }
    } else if (!shownRecord_) {
        return false;
    } else if (standOnShown(); controls_.title->isModified()) {
        const uint32_t edited = server_->RECNO();
        // Another prayer's title, or the prayer's own typed again: either way the
        // prayer stored under that title is about to be written over, so the user is
        // asked first.
        if (server_->findTitle(title)) {
            overwritten = server_->RECNO();
            if (!overwrite(title)) {
                server_->GOTO(edited);
                return false;
            }
        } else {
            // A new title: the edited prayer takes it, found again as it was read.
            standOnShown();
            if (!writePrayer(title, true))
                return false;
        }
    } else {
        return writePrayer(title, false) && server_->COMMIT();
    }
    // Written whole before the list is filled again, so a failure leaves the list as it was.
    listChanges = true;
    return server_->COMMIT();
}

bool PrayerRecordEditing::openAnew()
{
    const Loading loading(loading_);
    if (!openServer())
        return false;
    try {
        TableSteps steps;
        fillListFromOwnServer();
    } catch (const platform::ERROR &e) {
        loseTable(e);
        return false;
    }
    return true;
}

PrayerRecordEditing::Found PrayerRecordEditing::findShownAgain(const QString &lockText, const QString &caption,
                                                               const QString &consequence)
{
    bool found = false;
    bool locked = false;
    try {
        TableSteps steps;
        found = server_->findTitle(shownTitle_);
        if (found)
            locked = lockOrAsk([this] { return server_->RLOCK(); }, lockText);
        else
            goToEnd();
    } catch (const platform::ERROR &e) {
        loseTable(e);
        tell(controls_.window, e, caption, consequence);
        return Found::Failed;
    }
    if (found && !locked) {
        // Nothing held: the next action asks for the table again.
        letGoOfTable();
        return Found::Failed;
    }
    const Loading loading(loading_);
    if (!found) {
        // What the window shows is no longer stored: it stands as a new prayer, which a
        // save writes under the title typed.
        LNEWPRAYER = true;
        shownTitle_.clear();
        shownRecord_ = 0;
        selectInList(QString());
        return Found::No;
    }
    LNEWPRAYER = false;
    shownRecord_ = server_->RECNO();
    selectInList(shownTitle_);
    return Found::Yes;
}

bool PrayerRecordEditing::reattachForSave()
{
    if (!openAnew()) {
        tellNoTable(kNotSavedCaption, kCannotSaveYet,
                    QStringLiteral("The prayers could not be opened, so this prayer cannot be saved yet. What you "
                                   "typed stays in the window."));
        return false;
    }
    if (showsStoredPrayer())
        return findShownAgain(kSaveLockText, kNotSavedCaption, kCannotSaveYet) != Found::Failed;
    // The window stood ready for a new prayer, holding what the user typed: it still does.
    try {
        TableSteps steps;
        goToEnd();
    } catch (const platform::ERROR &e) {
        loseTable(e);
        tell(controls_.window, e, kNotSavedCaption, kCannotSaveYet);
        return false;
    }
    LNEWPRAYER = true;
    const Loading loading(loading_);
    selectInList(QString());
    return true;
}

uint32_t PrayerRecordEditing::dropFailedWrite(bool appended)
{
    uint32_t reached = 0;
    // Whatever fails here has been told already: these steps only tidy up after it.
    quietly([&] {
        // A change not written goes, a new record with it: the server stands past the
        // last record then.
        server_->area().revert();
        // A new prayer that reached the table, though the index update that followed its
        // write failed: the server still stands on it, and it is deleted again (its key
        // unchanged, the index is not touched), so no prayer the index does not list
        // stays behind to come back with the next reindex beside the one saved later.
        if (appended && !server_->EOF_()) {
            reached = server_->RECNO();
            server_->DELETE();
            server_->COMMIT();
        }
    });
    return reached;
}

bool PrayerRecordEditing::keptNewPrayer(uint32_t recno, const QString &title)
{
    // Read afresh from the file: the delete may have been written though its commit
    // failed, and a record past the count the table holds is no record.
    bool live = false;
    quietly([&] {
        server_->area().revert();
        live = server_->GOTO(recno) && !server_->EOF_() && server_->RECNO() == recno && !server_->DELETED() &&
               field(*server_, "PRNAME") == data::VLPRAYERS::prayerTitle(title);
    });
    return live;
}

void PrayerRecordEditing::savedDespite(const platform::ERROR &e, uint32_t recno, const QString &title)
{
    // Whether its title reached the index: else the prayer is in the table, but not found
    // by its title until the index is made again.
    bool indexed = false;
    quietly([&] { indexed = server_->findTitle(title) && server_->RECNO() == recno; });
    quietly([&] {
        server_->GOTO(recno);
        // The new record is the one this window holds locked, as after any save.
        server_->RLOCK();
    });
    LNEWPRAYER = false;
    shownTitle_ = data::VLPRAYERS::prayerTitle(title);
    shownRecord_ = recno;
    CPNAME = withoutTrailingBlanks(shownTitle_);
    LCHANGED = false;
    clearModified();
    refreshList(policy_.refreshFromOwnServer, title, recno);
    listRefilledBySave_ = true;
    if (controls_.list->findItems(shownTitle_, Qt::MatchExactly).isEmpty()) {
        // Listed from the index, which does not hold it: the list shows it all the same.
        const Loading loading(loading_);
        controls_.list->addItem(shownTitle_);
        selectInList(shownTitle_);
    }
    const QString name = withoutTrailingBlanks(shownTitle_);
    const QString why = data::tableFaultReason(e);
    const QString text =
        indexed ? QStringLiteral("\"%1\" has been saved, but the data file %2 could not be saved to the disk completely, "
                                 "so the prayer may not be kept.\n\nWhat went wrong: %3")
                      .arg(name, QFileInfo(e.FILENAME.isEmpty() ? server_->fileName() : e.FILENAME).fileName(), why)
                : QStringLiteral("\"%1\" has been saved, but the title index prname.ntx could not be brought up to date, "
                                 "so the prayer cannot be found by its title until the index is made again, and the "
                                 "disk may not have taken it completely. To repair the index, choose Utilities > "
                                 "Reindex Prayers Database.\n\nWhat went wrong: %2")
                      .arg(name, why);
    platform::WARNINGBOX(controls_.window, kSavedCaption, text).SHOW();
}

bool PrayerRecordEditing::refuseReadOnly(const QString &consequence)
{
    if (!server_ || !server_->area().table().isReadOnly())
        return false;
    platform::WARNINGBOX(controls_.window, data::tableFaultCaption(data::TableFault::ReadOnly),
                         data::readOnlyText(server_->fileName(), consequence))
        .SHOW();
    return true;
}

bool PrayerRecordEditing::deletePrayer()
{
    // The window let go of the table (the files changed under it at an earlier step, or
    // the reindex asked for it): the table the folder holds now is opened, and the
    // prayer the user sees is looked for there by its title.
    if (!server_ && showsStoredPrayer() && !viewOnly_) {
        const QString title = shownTitle_;
        if (!openAnew()) {
            tellNoTable(kNotDeletedCaption, kCannotDelete,
                        QStringLiteral("The prayers could not be opened, so this prayer cannot be deleted."));
            return false;
        }
        switch (findShownAgain(kDeleteLockText, kNotDeletedCaption, kCannotDelete)) {
        case Found::Yes: break;
        case Found::No:
            // Gone already (deleted elsewhere, or the files put back hold no such prayer):
            // there is nothing to delete, and the window goes to the first prayer there is.
            platform::WARNINGBOX(controls_.window, kNotDeletedCaption,
                                 QStringLiteral("\"%1\" is no longer among the prayers, so nothing was deleted.")
                                     .arg(withoutTrailingBlanks(title)))
                .SHOW();
            showPrayer([this] { server_->GOTOP(); }, FaceRule::AsStored);
            return false;
        case Found::Failed: return false;
        }
    }
    if (!server_ || !shownRecord_ || LNEWPRAYER || viewOnly_) {
        QApplication::beep();
        return false;
    }
    if (refuseReadOnly(kCannotDelete))
        return false;
    const QString doomedTitle = shownTitle_;
    {
        DELPRAYER confirm(controls_.window, doomedTitle);
        if (platform::gui::runModal(confirm) != 1)
            return false;
    }
    const uint32_t doomed = shownRecord_;
    bool deleted = false;
    bool kept = false;
    uint32_t after = 0; // the prayer after it in title order; 0: it was the last
    try {
        TableSteps steps;
        standOnShown();
        server_->SKIP(1);
        after = server_->EOF_() ? 0 : server_->RECNO();
        standOnShown();
        deleted = server_->DELETE();
        server_->COMMIT();
        kept = true;
    } catch (const platform::ERROR &e) {
        if (!deleted) {
            // The prayer stays, shown and locked as before.
            dropFailedWrite(false);
            quietly([&] { server_->GOTO(doomed); });
            const bool again = changedUnder(e);
            tell(controls_.window, e, kNotDeletedCaption, again ? kCannotDeleteYet : kCannotDelete);
            if (again)
                letGoOfTable();
            return false;
        }
        // Written to the table, which holds it deleted from now on; only the disk did not
        // confirm it.
        platform::WARNINGBOX(controls_.window, QStringLiteral("Prayer deleted"),
                             QStringLiteral("\"%1\" has been deleted, but the data file %2 could not be saved to "
                                            "the disk completely, so the deletion may not be kept.\n\nWhat went "
                                            "wrong: %3")
                                 .arg(withoutTrailingBlanks(doomedTitle),
                                      QFileInfo(e.FILENAME.isEmpty() ? server_->fileName() : e.FILENAME).fileName(),
                                      data::tableFaultReason(e)))
            .SHOW();
    }
    // The prayer after it is shown, or the one before it when it was the last.
    uint32_t next = 0;
    try {
        TableSteps steps;
        if (after)
            server_->GOTO(after);
        else
            server_->GOBOTTOM();
        next = server_->EOF_() ? 0 : server_->RECNO();
    } catch (const platform::ERROR &e) {
        // Deleted all the same: the list leaves it out, and the window shows no prayer.
        if (kept)
            tell(controls_.window, e, kNotShownCaption, QStringLiteral("the next prayer cannot be shown"));
        refreshList(false, QString(), 0, doomedTitle);
        standEmpty();
        return true;
    }
    refreshList(false, QString(), next, doomedTitle);
    if (next)
        showPrayer([&] { server_->GOTO(next); }, FaceRule::AsStored, QStringLiteral("the next prayer cannot be shown"));
    else
        standEmpty();
    return deleted;
}

void PrayerRecordEditing::cancelChanges()
{
    const bool changed = LCHANGED && !viewOnly_;
    if (!server_ && openFailure_)
        return;
    if (changed && objects::SAVEIT(controls_.window)) {
        SAVE();
        return;
    }
    // The window let go of the table: the prayer shown is looked for again by its title
    // in the table as it is now, and locked as any prayer shown.
    bool anew = false;
    if (!server_) {
        if (!openAnew()) {
            tellNoTable(kNotShownCaption, QStringLiteral("this prayer cannot be shown"),
                        QStringLiteral("The prayers could not be opened, so this prayer cannot be shown."));
            return;
        }
        anew = true;
    }
    if (changed && !anew) {
        // Back to what is stored; the lock held (or not) stays as it is.
        try {
            TableSteps steps;
            backToShown();
            load(FaceRule::AsStored);
        } catch (const platform::ERROR &e) {
            standEmpty();
            tell(controls_.window, e, QStringLiteral("Prayer not shown"),
                                   QStringLiteral("this prayer cannot be shown"));
        }
        return;
    }
    const bool back = controls_.title->text().trimmed().isEmpty();
    const QString shown = showsStoredPrayer() ? shownTitle_ : QString();
    showPrayer(
        [&] {
            if (anew && !back) {
                // The prayer shown, or none when it is no longer stored (or was new).
                if (shown.isEmpty() || !server_->findTitle(shown))
                    goToEnd();
                LNEWPRAYER = false;
            } else if (back) {
                if (CPNAME.isEmpty())
                    server_->GOTOP();
                else
                    server_->findTitle(CPNAME);
                LNEWPRAYER = false;
            }
        },
        FaceRule::AsStored, QStringLiteral("this prayer cannot be shown"));
}

void PrayerRecordEditing::EDITCHANGE()
{
    if (loading_ || viewOnly_)
        return;
    LCHANGED = true;
}

bool PrayerRecordEditing::titleGuard()
{
    if (!controls_.title->text().trimmed().isEmpty())
        return true;
    QApplication::beep();
    controls_.title->setFocus(Qt::OtherFocusReason);
    return false;
}

bool PrayerRecordEditing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == controls_.text && event->type() == QEvent::FocusIn) {
        if (onTextFocus)
            onTextFocus();
        titleGuard();
    }
    return QObject::eventFilter(watched, event);
}

bool PrayerRecordEditing::QUERYCLOSE()
{
    if (LCHANGED && !viewOnly_) {
        if (objects::SAVEIT(controls_.window)) {
            if (!SAVE())
                return false;
        } else if (server_) {
            // The window closes: where its server stands matters no more than that.
            quietly([&] { server_->findTitle(CPNAME); });
        }
    }
    LCHANGED = false;
    return true;
}

void PrayerRecordEditing::CLOSE()
{
    if (server_)
        quietly([&] { server_->CLOSE(); });
    server_.reset();
}

void PrayerRecordEditing::letGoOfTable()
{
    // A table the window could not open (a damaged index, which the box told the user to
    // reindex) is being put right: the next action asks for it again, rather than take
    // the window for one that still cannot have it and leave its list empty.
    openFailure_.reset();
    if (!server_)
        return;
    // Nothing may be written on the way out: a change not yet written is dropped (every
    // save writes whole or not at all, so there is none but a failed one's).
    quietly([&] {
        server_->area().revert();
        server_->CLOSE();
    });
    server_.reset();
}

} // namespace prayers
