#include "editor/Velloras.h"

#include "data/Formats.h"
#include "data/LayoutStore.h"
#include "data/Layouts.h"
#include "data/TableFaults.h"
#include "editor/CardObjects.h"
#include "editor/CardPainter.h"
#include "editor/EditorErrors.h"
#include "editor/EditorHost.h"
#include "editor/EditorList.h"
#include "editor/EditorOpenKey.h"
#include "editor/LastOpened.h"
#include "editor/LayoutDialogs.h"
#include "editor/LayoutLoading.h"
#include "editor/LayoutPicker.h"
#include "editor/LayoutRecord.h"
#include "editor/LayoutWriting.h"
#include "editor/ModeHelp.h"
#include "images/Kivtwain.h"
#include "objects/MultiRich.h"
#include "platform/db/DbFile.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"
#include "tools/ContextMenus.h"
#include "tools/RichTextCommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <algorithm>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QTextEdit>
#include <QDateTime>
#include <QDir>
#include <QMdiArea>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>

using objects::ObjectControl;
using platform::Value;

namespace editor {

platform::Hook<ControlMaker> &controlMakerHook()
{
    static platform::Hook<ControlMaker> hook{ControlMaker(makeSlotControl)};
    return hook;
}

VELLORAS::VELLORAS(EditorHost &host, QMdiArea *area) : host_(host), area_(area)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Velloras"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setAcceptDrops(true);
    richTarget_ = makeRichTextTarget();
    richText_ = std::make_unique<tools::RichTextCommands>(*richTarget_);
    buildCommandTable();
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // The keys go to the card (canvas) in the modes that take them; the scroll area
    // still scrolls by the keys the card leaves to it.
    scroll_->setFocusPolicy(Qt::NoFocus);
    canvas_ = new CardCanvas(*this);
    canvas_->setAutoFillBackground(true);
    scroll_->setWidget(canvas_);
    setWidget(scroll_);
    if (area)
        area->addSubWindow(this);
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        if (now.testFlag(Qt::WindowActive) && !before.testFlag(Qt::WindowActive))
            ACTIVATE();
    });
    // The controls are views of the document's slots: a changed slot's control shows it
    // again, added and removed objects get and lose theirs, and reordered slots take
    // their controls along.
    connect(&document_, &CardDocument::slotChanged, this, &VELLORAS::refreshControl);
    connect(&document_, &CardDocument::slotAdded, this, &VELLORAS::addControl);
    connect(&document_, &CardDocument::slotRemoved, this, &VELLORAS::dropControl);
    connect(&document_, &CardDocument::slotsReordered, this, [this](const QList<int> &from) { slots_.reorder(from); });
    // Hidden until loading shows it, also when the area is shown meanwhile.
    hide();
    addOpenEditor(*this);
}

VELLORAS::~VELLORAS()
{
    removeOpenEditor(*this);
    // The scanner steps down while its owner is still a whole window.
    scanner_.reset();
    // The fields go with the window's base, when this is an editor no more: they must not
    // report their last changes to it then.
    for (QWidget *field : canvas_->findChildren<QWidget *>()) {
        field->removeEventFilter(this);
        disconnect(field, nullptr, this, nullptr);
    }
    if (layouts_) {
        try {
            layouts_->CLOSE();
        } catch (...) {
            // Nothing can be reported from a destructor; the lock ends with the close.
        }
    }
}

void VELLORAS::openLayoutTable()
{
    layouts_ = std::make_unique<data::LAYOUTS>();
    if (!layouts_->isOpen())
        throw tableFailure(*layouts_, QStringLiteral("OPEN"));
}

bool VELLORAS::POSTINIT(const QString &openKey)
{
    // A damaged, vanished or read-only table, or any other failure of its files, comes
    // back here to be told in plain words: the error handler could only end the program
    // for it, and with it the unsaved work of the other cards open.
    data::TableFaultScope faults(data::TableFaultScope::Taking::EveryFileFailure);
    const QString cannotOpen = QStringLiteral("this card cannot be opened");
    try {
        openLayoutTable();
    } catch (const platform::ERROR &e) {
        reportError(nullptr, e, QStringLiteral("Layout table error"), cannotOpen);
        return false;
    }
    document_.clear();
    document_.setPrintSettings(card::PrintSettings());
    // Picture files may be dropped on the card's image objects from now on.
    ENABLEDRAGDROPCLIENT(true);
    imageMenu_ = std::make_unique<tools::IMENU>(this);

    const EditorOpenKey key = EditorOpenKey::parse(openKey);
    document_.setFormat(key.format);
    openKeyDigit_ = key.digit;
    margin_ = 0;
    setWindowTitle(QStringLiteral("Prayer Card - "));
    if (openKeyDigit_ == 0) {
        document_.setLayoutName(QString());
    } else if (openKeyDigit_ >= 1 && openKeyDigit_ <= 5) {
        const EditorHost::RecentSelection entry = host_.recentSelection(openKeyDigit_);
        document_.setLayoutName(entry.name.trimmed());
        document_.setFormat(entry.format.trimmed());
    }

    // A format without its record would give an editor with no settings that cannot
    // save: say so before anything is offered.
    bool formatFound = false;
    try {
        if (const std::optional<QSize> size = readCardSize(CFORMAT())) {
            cardWidth_ = size->width();
            cardHeight_ = size->height();
            formatFound = true;
        }
    } catch (const platform::ERROR &e) {
        reportError(nullptr, e, QStringLiteral("Format table error"), cannotOpen);
        return false;
    }
    if (!formatFound) {
        warn(nullptr, QStringLiteral("Format not found"),
             QStringLiteral("The sheet format \"%1\" is not in the format table.").arg(CFORMAT().trimmed()));
        document_.setFormat(QString());
        return false;
    }

    bool offerPicker = false;
    for (;;) {
        try {
            if (!SELECTLAYOUT(true, openKeyDigit_ > 0 && !offerPicker)) {
                document_.setFormat(QString());
                return false;
            }
            // Open in another window of the program already: that window comes to the
            // front. Opened here too it would meet its own record lock.
            if (VELLORAS *open = CLAYOUT().trimmed().isEmpty() ? nullptr : editorOfLayout(*this, CFORMAT(), CLAYOUT())) {
                if (QMdiArea *area = open->area_)
                    area->setActiveSubWindow(open);
                if (open->isMinimized())
                    open->showNormal();
                open->raise();
                document_.setFormat(QString());
                return false;
            }
            topY_ = cardHeight_;
            endX_ = cardWidth_;
            host_.showToolbar();
            const LoadStatus status = LOADFORM();
            if (status == LoadStatus::FormatMissing) {
                warn(this, QStringLiteral("Format not found"),
                     QStringLiteral("The sheet format is no longer in the format table."));
                return false;
            }
            if (status == LoadStatus::NewLayout && tableReadOnly(*this))
                warn(this, QStringLiteral("New card not saved"),
                     data::readOnlyText(layouts_->fileName(), QStringLiteral("a new card cannot be saved")));
            if (status != LoadStatus::LayoutMissing)
                break;
            // Picked, then deleted or renamed at another workstation: an empty card under
            // the old name would be saved as a new layout of that name.
            warn(this, QStringLiteral("Layout not found"),
                 QStringLiteral("The layout \"%1\" has been deleted or renamed meanwhile. Please choose again.").arg(CLAYOUT()));
        } catch (const platform::ERROR &e) {
            const bool picked = openKeyDigit_ <= 0 || offerPicker;
            reportError(this, e, QStringLiteral("Layout table error"),
                        CLAYOUT().isEmpty() ? cannotOpen : QStringLiteral("the card \"%1\" cannot be opened").arg(CLAYOUT()));
            // A layout that cannot be read leaves the others as they are: one picked from
            // the list is followed by the list again.
            if (!picked || data::tableFault(e) != data::TableFault::Damaged) {
                document_.setFormat(QString());
                return false;
            }
        }
        document_.setLayoutName(QString());
        offerPicker = true;
    }
    // Made now, touching no scanner yet: "Scan &new image" uses it. Before the add menu
    // a new card opens with, whose commands run while it is shown.
    scanner_ = std::make_unique<images::KIVTWAIN>(this);
    if (CLAYOUT().trimmed().isEmpty())
        offerAddMenu();
    setLastOpened(CFORMAT(), CLAYOUT());
    tellUnshownPictures(*this);
    return true;
}

bool VELLORAS::SELECTLAYOUT(bool noLoad, bool skip)
{
    if (skip)
        return true;
    editor::SELECTLAYOUT picker(this, CFORMAT(), QStringLiteral("Select a prayer card"), CFORMAT().left(3), lastOpenedLayout());
    const int result = platform::gui::runModal(picker);
    if (picker.LRNMDEL)
        refreshRecentSelections(QStringLiteral("The card has been renamed or deleted."));
    if (result != 1)
        return false;
    document_.setLayoutName(picker.LDE.trimmed());
    if (!noLoad)
        LOADFORM();
    return true;
}

LoadStatus VELLORAS::LOADFORM()
{
    const QSize client = area_ ? area_->viewport()->size() : QSize(endX_, topY_);
    const int w = client.width();
    const int h = client.height();
    int windowWidth = endX_;
    bottomBar_ = false;
    if (endX_ > w) {
        windowWidth = w;
        bottomBar_ = true;
        topY_ += card::CardGeometry::kScrollBarAllowance;
    } else if (topY_ > h) {
        // Room for the vertical scroll bar, unless that makes the card too wide.
        windowWidth = endX_ + card::CardGeometry::kScrollBarAllowance;
        if (windowWidth > w) {
            windowWidth = w;
            bottomBar_ = true;
            topY_ += card::CardGeometry::kScrollBarAllowance;
        }
    }
    rightBar_ = topY_ > h;

    // The canvas covers the card and, under a horizontal scroll bar, the 17-pixel strip
    // that keeps the card's coordinates as they are stored. Qt's scroll bars lie beside
    // the viewport rather than over the canvas, so the window makes room for them and
    // shows as much as the shell's area allows.
    canvas_->setFixedSize(endX_, topY_);
    const int bar = scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    const int contentWidth = std::min(w, std::max(windowWidth, endX_ + (rightBar_ ? bar : 0)));
    const int contentHeight = std::min(h, topY_ + (bottomBar_ ? bar : 0));
    ensurePolished();
    const QMargins frame = contentsMargins();
    resize(std::min(w, contentWidth + frame.left() + frame.right()), std::min(h, contentHeight + frame.top() + frame.bottom()));
    const int x = width() < w ? (w - width()) / 2 : 0;
    const int y = height() < h ? (h - height()) / 2 : 0;
    move(x, y);
    if (rightBar_)
        endX_ -= 6;
    show();

    QString format = CFORMAT();
    const LoadStatus status = _LOADFORM(*this, format, CLAYOUT());
    document_.setFormat(format);
    if (!CFORMAT().isEmpty() && status != LoadStatus::LayoutMissing)
        setWindowTitle(QStringLiteral("Prayer Card  -  ") + CLAYOUT().trimmed());
    return status;
}

LoadStatus _LOADFORM(VELLORAS &e, QString &format, const QString &layout)
{
    std::optional<card::PrintSettings> settings;
    {
        // Read afresh and closed at once: the format record is never kept open. Held by
        // another workstation the table is not without the format: that is told, before
        // anything of the card shown goes.
        data::InUseWatch watch;
        data::FORMATS formats;
        if (watch.refused(formats))
            throw watch.failure(formats);
        if (formats.isOpen() && formats.locateFormat(format)) {
            settings.emplace();
            settings->fill(formats);
        }
        formats.CLOSE();
    }
    e.canvas()->deleteObjectControls();
    e.slots_.clearControls();
    e.document_.clear();
    if (settings) {
        e.document_.setPrintSettings(*settings);
        e.canvas()->update();
    } else {
        format.clear();
    }
    if (format.isEmpty())
        return LoadStatus::FormatMissing;
    if (layout.trimmed().isEmpty()) {
        e.EDITLAYOUT();
        return LoadStatus::NewLayout;
    }

    data::LAYOUTS &server = *e.OLSV();
    data::LayoutStore store(server);
    uint32_t recno = 0;
    const auto release = [&] {
        if (e.locked_ == recno) {
            server.area().table().unlockRecord(recno);
            e.locked_ = 0;
        }
    };
    // The record found is locked, and read again once locked: renamed or deleted
    // meanwhile, or the table's files changed under the search (an older copy written
    // back over them, its cards numbered otherwise), it may hold another layout now. The
    // layout is then searched for again, and missing only when the search no longer
    // finds it.
    for (int searches = 1;; ++searches) {
        if (!store.locate(format, layout))
            return LoadStatus::LayoutMissing;
        recno = server.RECNO();
        e.viewOnly_ = false;
        // A table that may only be read is shown as a view-only copy, without asking.
        if (!tableReadOnly(e)
            && lockWithRetry(server, recno, QStringLiteral("Press Cancel to view/print but not edit"))) {
            e.locked_ = recno;
        } else {
            e.viewOnly_ = true;
            server.GOTO(recno); // what the record holds now, not when it was found
        }
        if (store.standsOn(format, layout))
            break;
        release();
        if (searches == kLayoutSearches)
            return LoadStatus::LayoutMissing;
    }
    card::Card loaded;
    try {
        // All or nothing: a layout with a damaged memo is not shown half.
        loaded = store.load();
    } catch (const platform::ERROR &) {
        release();
        e.document_.clear();
        throw;
    }
    e.document_.load(loaded);

    e.canvas()->deleteObjectControls();
    e.slots_.clearControls();
    // The controls are made rotatable text first (42 down to 1), then rich text (1 up
    // to 42), then images (42 down to 1).
    auto make = [&e](int n, std::initializer_list<card::ObjectDescriptor::Kind> kinds) {
        const ControlMaker &maker = controlMakerHook().get();
        const card::ObjectDescriptor::Kind kind = e.document_.slot(n).descriptor.kind();
        if (maker && std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
            e.makeControl(n, maker);
    };
    for (int n = LayoutSlots::kCount; n >= 1; --n)
        make(n, {card::ObjectDescriptor::Kind::RotatableText});
    for (int n = 1; n <= LayoutSlots::kCount; ++n)
        make(n, {card::ObjectDescriptor::Kind::RichText});
    for (int n = LayoutSlots::kCount; n >= 1; --n)
        make(n, {card::ObjectDescriptor::Kind::Image, card::ObjectDescriptor::Kind::FrameImage});
    e.document_.saved();
    e.FORMVIEW();
    return LoadStatus::Loaded;
}

bool VELLORAS::SAVE()
{
    if (CFORMAT().isEmpty() || destroyed_)
        return false;
    const QString notSaved = QStringLiteral("Layout not saved");
    const QString cannotSave = QStringLiteral("this card cannot be saved");
    if (!holdLayoutTable(notSaved, cannotSave))
        return false;
    if (refuseReadOnly(this, *layouts_, notSaved, cannotSave))
        return false;
    // Every text the record takes (descriptors with their face names, pictures' file
    // names, texts) must be storable as it is, or it would come back as "?"s. Rich text
    // is stored as RTF, which writes any character as an escape the table can hold.
    QString texts;
    for (int n = 1; n <= LayoutSlots::kCount; ++n)
        texts += document_.slot(n).descriptor.text() + document_.slot(n).content;
    if (!data::storableText(this, texts, QStringLiteral("this card")))
        return false;
    editor::SAVELAYOUT dialog(this, QStringLiteral("Save this Prayer Card layout"), CLAYOUT(), CFORMAT());
    if (platform::gui::runModal(dialog) != 1)
        return false;
    const QString name = dialog.CLAY;
    WriteOutcome outcome = WriteOutcome::Failed;
    std::optional<platform::ERROR> unconfirmed;
    try {
        data::TableFaultScope faults(data::TableFaultScope::Taking::EveryFileFailure);
        outcome = writeLayout(*layouts_, locked_, document_, slots_, viewOnly_, name, this, &unconfirmed);
    } catch (const platform::ERROR &e) {
        reportError(this, e, notSaved, cannotSave);
        // A file removed or replaced under the editor takes no write, nor does one cut
        // shorter than the editor's open has known it or whose header no longer reads as
        // it did, nor a record that no longer holds what the editor read there (an older
        // copy put back over the files): the files the folder holds now may number the
        // cards otherwise, and the lock this editor holds may be on another card's
        // record. The table is let go, with its locks; the next save opens it anew and
        // finds the layout by its name, and what is still wrong then is told again.
        if (e.SUBCODE == platform::db::kSubcodeNotInPlace || e.SUBCODE == platform::db::kSubcodeRecordChanged
            || data::tableFault(e) == data::TableFault::Damaged)
            dropLayoutTable();
        return false;
    }
    if (outcome != WriteOutcome::Written)
        return false;

    document_.saved();
    document_.setLayoutName(name);
    setWindowTitle(QStringLiteral("Prayer Card ") + APRINTS().description() + QStringLiteral("  -  ") + CLAYOUT().trimmed());
    if (viewOnly_) {
        // The copy now has a record of its own, locked by this editor.
        viewOnly_ = false;
        host_.commandStateChanged(commandTable());
        if (mode_ == EditorMode::Preview)
            FORMVIEW();
    }
    // The table holds the card, but the disk did not confirm it as the save was finished.
    if (unconfirmed)
        warn(this, QStringLiteral("Layout saved"),
             QStringLiteral("The card \"%1\" was saved, but the disk failed as the save was finished:\n%2\n\nIt may not "
                            "have reached the disk: if the computer stops before it does, it may be lost.")
                 .arg(name.trimmed(), data::tableFaultReason(*unconfirmed)));
    // Saved: whatever the menu's refresh meets now does not undo that.
    refreshRecentSelections(QStringLiteral("The card \"%1\" has been saved.").arg(name));
    host_.showToolbar();
    return true;
}

bool VELLORAS::holdLayoutTable(const QString &caption, const QString &consequence)
{
    if (layouts_ && tableInPlace(*layouts_))
        return true;
    // Removed or replaced under the editor (a backup put back, another workstation's
    // upkeep): writes into the files it holds would reach no one, so the table the folder
    // holds now is opened. So are files that look damaged: put right since in place, they
    // read as they are now only to a new open, and files still damaged are told before
    // the name is asked for. The new open holds no lock of this editor, and the layout
    // may stand under another record number there, or not at all: the save finds it by
    // its name, asks before overwriting it and locks it, as for any card.
    dropLayoutTable();
    data::TableFaultScope faults(data::TableFaultScope::Taking::EveryFileFailure);
    try {
        openLayoutTable();
        // A memo file that no longer belongs with its table (an older copy of it put
        // back alone) opens as any other: its check before the name is asked for tells.
        layouts_->area().table().checkMemoInPlace(QStringLiteral("CHECK"));
    } catch (const platform::ERROR &e) {
        layouts_.reset();
        reportError(this, e, caption, consequence);
        return false;
    }
    return true;
}

void VELLORAS::dropLayoutTable()
{
    if (layouts_) {
        data::TableFaultScope faults(data::TableFaultScope::Taking::EveryFileFailure);
        try {
            layouts_->CLOSE();
        } catch (const platform::ERROR &) {
            // Nothing of the card is in it to lose: a failed write was taken back.
        }
    }
    layouts_.reset();
    locked_ = 0;
}

void VELLORAS::refreshRecentSelections(const QString &done)
{
    // The rebuild reads the layout table afresh: a file that fails now (damaged, gone,
    // held by another workstation's unfinished upkeep) leaves the menu without its
    // cards, and is told here in place of the error handler's box, which could only end
    // the program with the cards open.
    std::optional<platform::ERROR> failure;
    {
        data::TableFaultScope faults(data::TableFaultScope::Taking::EveryFileFailure);
        platform::NetErr(false);
        host_.GETLAST5();
        if (faults.fault())
            failure = *faults.fault();
        else if (platform::NetErr())
            failure = platform::makeError(QStringLiteral("VELLORAS"), platform::EG_OPEN, QStringLiteral("OPEN"),
                                          QStringLiteral("File is in use by another"),
                                          layouts_ ? layouts_->fileName() : QStringLiteral("layout.dbf"),
                                          platform::OS_SHARING_VIOLATION, true, true);
    }
    if (!failure)
        return;
    const ErrorMessage message =
        errorMessage(*failure, QStringLiteral("Recent Selections not updated"),
                     QStringLiteral("the Recent Selections menu cannot list the newest cards until it is next brought up "
                                    "to date (at the next save, or when the program starts again)"));
    warn(this, message.caption, done + QStringLiteral("\n\n") + message.text);
}

int VELLORAS::__GETOPENLAYOUTNO()
{
    const int n = slots_.firstFree();
    if (!n)
        outOfObjects_ = true;
    return n;
}

int VELLORAS::__GETLAYOUTBYOBJECT(const ObjectControl *control) const { return ALAYOUT().slotOf(control); }

ObjectControl *VELLORAS::__GETOBJECTBYPOINT(const QPoint &point) const
{
    return ALAYOUT().controlAt(cardGeometry().toWidget(point));
}

ObjectControl *VELLORAS::__GETFIRSTTEXTOBJECT() const { return ALAYOUT().firstRichText(); }

bool VELLORAS::__POINTINIMAGE() const { return pressPoint_ && ALAYOUT().imageAt(cardGeometry().toWidget(*pressPoint_)); }

bool VELLORAS::__POINTINTEXT() const { return pressPoint_ && ALAYOUT().textAt(cardGeometry().toWidget(*pressPoint_)); }

bool VELLORAS::__ISBACKGROUND() const { return ALAYOUT().hasBackground(); }

namespace {

struct ModeShown
{
    EditorMode mode;
    const char *status;
};

// Each mode's status line. (Its toolbar button is its row's: EditorCommands.cpp.)
constexpr ModeShown kModes[] = {
    {EditorMode::Select, "SELECT MODE - Click '?' for options"},
    {EditorMode::Text, "TEXT MODE - Click '?' for options"},
    {EditorMode::Background, "BACKGROUND MODE - Click '?' for options"},
    {EditorMode::Preview, "PREVIEW MODE - Click '?' for options"},
};

const ModeShown &shown(EditorMode mode)
{
    for (const ModeShown &m : kModes) {
        if (m.mode == mode)
            return m;
    }
    return kModes[3];
}

} // namespace

void VELLORAS::showToolbarState()
{
    // The rows say which items are on: the other modes' (none in a view-only copy shown
    // as printed), Save, Print, and the text tools in text mode.
    host_.commandStateChanged(commandTable());
    const bool text = mode_ == EditorMode::Text;
    // A card without a rich-text field leaves the font boxes as they were in text mode.
    if (!text)
        host_.setFontBoxesEnabled(false);
    else if (__GETFIRSTTEXTOBJECT())
        host_.setFontBoxesEnabled(true);
    host_.setStatusText(WINSTATUS());
}

void VELLORAS::showMode()
{
    const bool nested = enteringMode_;
    enteringMode_ = true;
    dropSelection();
    // The position line belonged to the selection: the mode's own line shows again.
    host_.setMessageText(QString());
    setModeContextMenu();
    applyModeToControls(*this);
    // After the controls: text mode's font boxes depend on a rich-text field being shown.
    showToolbarState();
    canvas_->repaintArea();
    if (isHidden())
        show();
    // Where the mouse works on the card, so do the keys (Delete, the arrows): the card
    // takes the focus of the window the user is working in.
    canvas_->setFocusPolicy(LEDLAY() ? Qt::StrongFocus : Qt::NoFocus);
    if (LEDLAY() && ((area_ && area_->activeSubWindow() == this) || isAncestorOf(QApplication::focusWidget())))
        canvas_->setFocus(Qt::OtherFocusReason);
    enteringMode_ = nested;
}

void VELLORAS::EDITLAYOUT()
{
    mode_ = EditorMode::Select;
    showMode();
}

void VELLORAS::EDITFORM()
{
    mode_ = EditorMode::Text;
    showMode();
    ObjectControl *first = __GETFIRSTTEXTOBJECT();
    if (!first)
        return;
    first->widget()->setFocus(Qt::OtherFocusReason);
    if (auto *field = qobject_cast<objects::MULTIRICH *>(first->widget()))
        field->FORMATNOTIFY();
}

bool VELLORAS::EDITBACK()
{
    if (!__ISBACKGROUND()) {
        if (outOfObjects_) {
            warn(this, QStringLiteral("Background can not be selected."), QStringLiteral("No image objects available."));
            return false;
        }
        platform::TEXTBOX ask(this, QStringLiteral("No background image currently selected."),
                              QStringLiteral("Add a background image?"), platform::MB_YESNO | platform::MB_ICONQUESTION);
        const int reply = ask.SHOW();
        ask.DESTROY();
        if (reply != platform::BOXREPLYYES)
            return false;
        // No free slot after all: the mode is entered with nothing to select, and the
        // next attempt gives the warning.
        ADDBACKGROUND();
    }
    mode_ = EditorMode::Background;
    showMode();
    selectBackground();
    return true;
}

void VELLORAS::FORMVIEW()
{
    mode_ = EditorMode::Preview;
    showMode();
}

void VELLORAS::ACTIVATE()
{
    // Showing the window in a mode entry activates it: that entry sets the mode itself.
    if (!isHidden() && !enteringMode_) {
        switch (mode_) {
        case EditorMode::Select: EDITLAYOUT(); break;
        case EditorMode::Text: EDITFORM(); break;
        case EditorMode::Background: EDITBACK(); break;
        case EditorMode::Preview: FORMVIEW(); break;
        }
    }
    host_.setActiveEditor(this);
}

QString VELLORAS::WINSTATUS() const { return QString::fromLatin1(shown(mode_).status); }

int SAVER(QWidget *owner, const QString &caption)
{
    const QString c = caption.isEmpty() ? QStringLiteral("Changes have been made.") : caption;
    platform::TEXTBOX box(owner, c, QStringLiteral("Save those changes?"), platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    const int reply = box.SHOW();
    box.DESTROY();
    if (reply == platform::BOXREPLYYES)
        return 1;
    return reply == platform::BOXREPLYNO ? 2 : 3;
}

bool VELLORAS::QUERYCLOSE()
{
    // The print job draws the card from this window until it ends.
    if (OPRNTR()) {
        QApplication::beep();
        return false;
    }
    // Likewise the scan: its pictures still come to this window.
    if (scanning_) {
        QApplication::beep();
        return false;
    }
    if (!LCHANGE())
        return true;
    switch (SAVER(nullptr, QStringLiteral("Changes to Prayer Cards"))) {
    case 1: return SAVE();
    case 2: return true;
    default: return false;
    }
}

void VELLORAS::DESTROY()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    removeOpenEditor(*this);
    if (layouts_) {
        try {
            data::TableFaultScope faults(data::TableFaultScope::Taking::EveryFileFailure);
            layouts_->CLOSE();
        } catch (const platform::ERROR &e) {
            reportError(nullptr, e, QStringLiteral("Layout table error"),
                        QStringLiteral("the card's layout table could not be closed properly"));
        }
        layouts_.reset();
    }
    locked_ = 0;
    host_.REMOVECHILD(this);
}

void VELLORAS::endQuietly()
{
    document_.setFormat(QString());
    destroyed_ = true;
    removeOpenEditor(*this);
    layouts_.reset();
    locked_ = 0;
    hide();
}

void VELLORAS::closeEvent(QCloseEvent *event)
{
    if (destroyed_) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    if (!QUERYCLOSE()) {
        event->ignore();
        return;
    }
    host_.setStatusText(QStringLiteral(" "));
    const bool reopen = !CFORMAT().isEmpty() && openKeyDigit_ <= 0 && !host_.isQuitting();
    DESTROY();
    QMdiSubWindow::closeEvent(event);
    if (reopen)
        reopenPicker(host_, area_ ? static_cast<QObject *>(area_.data()) : QCoreApplication::instance(), sheetEntry_,
                     CFORMAT());
}

void VELLORAS::watchTextField(QWidget *field)
{
    field->installEventFilter(this);
    if (auto *edit = qobject_cast<QTextEdit *>(field))
        connect(edit, &QTextEdit::textChanged, this, [this, field] { EDITCHANGE(field); });
}

bool VELLORAS::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && watched->isWidgetType()) {
        // A popup, such as the field's own context menu, takes the focus only while it
        // is open: the field is still the one being edited.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            EDITFOCUSCHANGE(static_cast<QWidget *>(watched), type == QEvent::FocusIn);
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void VELLORAS::EDITFOCUSCHANGE(QWidget *control, bool gained)
{
    if (!control)
        return;
    if (gained && control->isVisible() && LTEDIT()) {
        if (auto *object = dynamic_cast<ObjectControl *>(control))
            selected_ = object;
    }
    if (auto *field = qobject_cast<objects::MULTIRICH *>(control)) {
        // Being edited it is opaque, so the text typed is seen against white.
        if (gained)
            field->SETEXSTYLE(objects::WS_EX_TRANSPARENT, false);
        else if (!field->BACKGROUNDCOLOR())
            field->SETEXSTYLE(objects::WS_EX_TRANSPARENT, true);
        // The field being edited goes over the frames and out of their copies of the
        // card; the one left goes back beneath them, into their copies.
        if (mode_ == EditorMode::Text && slots_.slotOf(field)) {
            stackControls(*this);
            // A frame shows the card beneath it a pixel aside: the text it drops or takes
            // up may reach just outside the field.
            canvas_->repaintArea(field->geometry().adjusted(-2, -2, 2, 2));
        }
    }
}

void VELLORAS::EDITCHANGE(QWidget *control) { takeFieldContent(dynamic_cast<const ObjectControl *>(control)); }

void VELLORAS::takeFieldContent(const ObjectControl *control)
{
    if (makingControls_ || !control)
        return;
    int n = slots_.slotOf(control);
    // A field not among the card's visible objects (hidden in this mode) is still the
    // card's: find it by its control alone.
    for (int m = 1; !n && m <= LayoutSlots::kCount; ++m) {
        if (slots_[m].control() == control)
            n = m;
    }
    if (!n)
        return;
    // The field shows what it hands over: the document's signal leaves it alone.
    const QString content = control->content();
    slots_.contentShown(n, content);
    document_.setContent(n, content);
}

void VELLORAS::CLEAR()
{
    if (auto *field = qobject_cast<QTextEdit *>(selected_.widget()))
        field->textCursor().removeSelectedText();
}

void VELLORAS::QUICKHELP(QObject *) { host_.showHelpTopic(quickHelpTopic(mode_)); }

VELLORAS *openCardEditor(EditorHost &host, QMdiArea *area, const QString &openKey)
{
    auto *editor = new VELLORAS(host, area);
    if (!editor->POSTINIT(openKey)) {
        editor->endQuietly();
        delete editor;
        return nullptr;
    }
    return editor;
}

} // namespace editor
