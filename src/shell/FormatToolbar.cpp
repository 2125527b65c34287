#include "shell/FormatToolbar.h"

#include "objects/RichEdit20.h"
#include "platform/runtime/MessageBox.h"
#include "shell/ShellMenu.h"
#include "shell/ShellWindow.h"
#include "shell/ToolbarIcons.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

using platform::db::HYPERLABEL;

namespace shell {

const std::vector<ToolbarCommand> &toolbarCommands()
{
    using B = ToolbarCommand::Band;
    using P = ToolbarCommand::Picture;
    static const std::vector<ToolbarCommand> commands = {
        {IDT_SAVE, "SAVE", "&Save changes", nullptr, B::Main, P::Stock, 4, "Save Changes", true},
        {IDT_PRINTIT, "PRINTIT", "&Print", nullptr, B::Main, P::Stock, 5, "Print"},
        {IDT_EDITLAYOUT, "EDITLAYOUT", "Edit &Layout", nullptr, B::Main, P::Strip, 4, "Select object", true, 136},
        {IDT_EDITFORM, "EDITFORM", "Edit &Form", nullptr, B::Main, P::Strip, 3, "Edit Text", false, 135},
        {IDT_EDITBACK, "EDITBACK", "Edit &Background", nullptr, B::Main, P::Strip, 8, "Select background", false, 140},
        {IDT_FORMVIEW, "FORMVIEW", "&Preview as printed", nullptr, B::Main, P::Strip, 5, "Preview", false, 137},
        {IDT_SELECTPRAYER, "SELECTPRAYER", "&Select a Prayer", "Select a Prayer", B::Main, P::Strip, 2, "Select Prayer",
         false, 134, "Prayers"},
        {IDT_FONTCOLOR, "FONTCOLOR", "&Color", nullptr, B::Format, P::Stock, 85, "Color", true},
        {IDT_FONTBOLD, "FONTBOLD", "&Bold", nullptr, B::Format, P::Stock, 8, "Bold"},
        {IDT_FONTITALIC, "FONTITALIC", "&Italic", nullptr, B::Format, P::Stock, 9, "Italic"},
        {IDT_FONTUNDERLINE, "FONTUNDERLINE", "&Underline", nullptr, B::Format, P::Stock, 10, "Underline"},
        {IDT_TEXTLEFT, "TEXTLEFT", "&Left", nullptr, B::Format, P::Stock, 21, "Left Align Text", true},
        {IDT_TEXTCENTER, "TEXTCENTER", "&Center", nullptr, B::Format, P::Stock, 22, "Center Text"},
        {IDT_TEXTRIGHT, "TEXTRIGHT", "&Right", nullptr, B::Format, P::Stock, 23, "Right Align Text"},
        {IDT_TEXTJUSTIFY, "TEXTJUSTIFY", "&Justify", nullptr, B::Format, P::Stock, 24, "Justify Text"},
        {IDT_OPENQUICKHELP, "OPENQUICKHELP", "&Quick help", nullptr, B::Format, P::Stock, 120, "Quick Help"},
        {IDT_SELECTFONT, "SELECTFONT", "&Select Font", nullptr},
    };
    return commands;
}

void registerToolbarCommands(MENU &menu)
{
    for (const ToolbarCommand &c : toolbarCommands()) {
        menu.REGISTERITEM(c.id, HYPERLABEL(QString::fromLatin1(c.command), QString::fromLatin1(c.caption),
                                           c.description ? QString::fromLatin1(c.description) : QString()));
    }
}

// ---------------------------------------------------------------------------------------

BandToolBar::BandToolBar(QWidget *parent, int width) : QToolBar(parent)
{
    setObjectName(QStringLiteral("Toolbar"));
    setWindowTitle(QStringLiteral("Toolbar"));
    setProperty("controlId", kControlId);
    resize(width, 30);
    auto *main = new QToolBar(this);
    main->setObjectName(kMainBand);
    main->setIconSize(QSize(16, 16));
    main->setProperty("controlId", kControlId);
    insertBand(kMainBand, main, kMainBandId, -1);
    nameToolBar(kMainBand, main);
}

BandToolBar::~BandToolBar()
{
    // The boxes hide their lists as they go down with the toolbar: they must not report
    // that to a toolbar that is half destroyed.
    for (CBSPECIAL *box : findChildren<CBSPECIAL *>())
        box->detach();
}

MYTOOLBAR::MYTOOLBAR(QWidget *parent) : BandToolBar(parent, 770) {}

MYOLDTOOLBAR::MYOLDTOOLBAR(QWidget *parent) : BandToolBar(parent, 700) {}

void BandToolBar::insertBand(const QString &name, QWidget *widget, int id, int position)
{
    Band band{name.toUpper(), widget, id, nullptr};
    if (position < 0 || position >= int(bands_.size())) {
        band.action = addWidget(widget);
        bands_.push_back(band);
    } else {
        band.action = insertWidget(bands_[size_t(position)].action, widget);
        bands_.insert(bands_.begin() + position, band);
    }
}

void BandToolBar::nameToolBar(const QString &name, QToolBar *bar) { named_[name.toUpper()] = bar; }

QToolBar *BandToolBar::bandToolBar(const QString &band) const { return namedToolBar(band.isEmpty() ? kMainBand : band); }

QToolBar *BandToolBar::namedToolBar(const QString &name) const
{
    const auto it = named_.find(name.toUpper());
    return it == named_.end() ? nullptr : it->second;
}

QAction *BandToolBar::makeItem(QToolBar *bar, int commandId, const QIcon &image, const QString &label, int buttonId)
{
    auto *action = new QAction(image, label, bar);
    action->setData(commandId);
    action->setProperty("buttonId", buttonId);
    // Pressed states are set by the program; a click only sends the command, so undo the
    // toggle the click made.
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, action, commandId](bool checked) {
        const QSignalBlocker block(action);
        action->setChecked(!checked);
        emit commandChosen(commandId);
    });
    return action;
}

QAction *BandToolBar::APPENDITEM(int commandId, const QIcon &image, const QString &label, const QString &band,
                                 int buttonId)
{
    QToolBar *bar = bandToolBar(band);
    if (!bar)
        return nullptr;
    QAction *action = makeItem(bar, commandId, image, label, buttonId);
    bar->addAction(action);
    return action;
}

void BandToolBar::APPENDSEPARATOR(const QString &band)
{
    if (QToolBar *bar = bandToolBar(band))
        bar->addSeparator();
}

QAction *BandToolBar::item(int commandId, const QString &band) const
{
    const QToolBar *bar = bandToolBar(band);
    if (!bar)
        return nullptr;
    for (QAction *action : bar->actions()) {
        if (!action->isSeparator() && action->data().toInt() == commandId)
            return action;
    }
    return nullptr;
}

void BandToolBar::ADDTIPTEXT(int commandId, const QString &tip, const QString &band)
{
    if (QAction *action = item(commandId, band))
        action->setToolTip(tip);
}

void BandToolBar::PRESSITEM(int commandId, const QString &band)
{
    if (QAction *action = item(commandId, band))
        action->setChecked(true);
}

void BandToolBar::UNPRESSITEM(int commandId, const QString &band)
{
    if (QAction *action = item(commandId, band))
        action->setChecked(false);
}

bool BandToolBar::ISPRESSED(int commandId, const QString &band) const
{
    const QAction *action = item(commandId, band);
    return action && action->isChecked();
}

void BandToolBar::ENABLEITEM(int commandId, const QString &band)
{
    if (QAction *action = item(commandId, band))
        action->setEnabled(true);
}

void BandToolBar::DISABLEITEM(int commandId, const QString &band)
{
    if (QAction *action = item(commandId, band))
        action->setEnabled(false);
}

bool BandToolBar::isItemEnabled(int commandId, const QString &band) const
{
    const QAction *action = item(commandId, band);
    return action && action->isEnabled();
}

bool BandToolBar::ADDBAND(const QString &name, QWidget *control, int position, int minWidth, int minHeight,
                          const QString &label)
{
    if (!control)
        return false;
    const auto *box = qobject_cast<const CBSPECIAL *>(control);
    const int id = box ? box->controlId() : bandCount() + 100;
    auto *holder = new QWidget(this);
    holder->setObjectName(name.toUpper());
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    if (!label.isEmpty()) {
        auto *text = new QLabel(label, holder);
        text->setBuddy(control);
        layout->addWidget(text);
    }
    control->setParent(holder);
    control->setMinimumSize(minWidth, minHeight);
    layout->addWidget(control);
    insertBand(name, holder, id, position);
    return true;
}

QToolBar *MYTOOLBAR::ADDSUBTOOLBARBAND(const QString &name, int position, int width, int style)
{
    const int count = bandCount();
    auto *bar = new QToolBar(this);
    bar->setObjectName(name.toUpper());
    bar->setProperty("controlId", kSubToolBarIdBase + count);
    bar->setIconSize(QSize(16, 16));
    bar->setMinimumWidth(width);
    // 0x800 asks for flat buttons, which are Qt's tool buttons anyway; 0x100 for tooltips,
    // which every action has.
    Q_UNUSED(style);
    insertBand(name, bar, kMainBandId + count, position);
    nameToolBar(name, bar);
    return bar;
}

QToolBar *MYOLDTOOLBAR::__CREATESUBTOOLBAR(const QString &name, QWidget *parent, int id, int style)
{
    // The id asked for was never used: the window has always carried the toolbar's own.
    Q_UNUSED(id);
    auto *bar = new QToolBar(parent ? parent : this);
    bar->setObjectName(name.toUpper());
    bar->setProperty("controlId", kControlId);
    bar->setProperty("toolbarStyle", style & ~0x8000);
    bar->setIconSize(namedToolBar(kMainBand)->iconSize());
    nameToolBar(name, bar);
    return bar;
}

bool MYOLDTOOLBAR::INSERTITEM(int image, int commandId, int position, int state, int style, const QString &band)
{
    Q_UNUSED(style); // 0, a plain button, is the only style asked for
    QToolBar *bar = bandToolBar(band);
    if (!bar)
        return false;
    const QList<QAction *> actions = bar->actions();
    QAction *before = position >= 1 && position <= actions.size() ? actions[position - 1] : nullptr;
    if (image == 0) {
        bar->insertSeparator(before);
        return true;
    }
    QAction *action = makeItem(bar, commandId, stockImage(image), QString(), 0);
    action->setEnabled(state & 4);
    action->setChecked(state & 1);
    bar->insertAction(before, action);
    return true;
}

QStringList BandToolBar::bandNames() const
{
    QStringList names;
    for (const Band &b : bands_)
        names << b.name;
    return names;
}

QWidget *BandToolBar::band(const QString &name) const
{
    for (const Band &b : bands_) {
        if (b.name == name.toUpper())
            return b.widget;
    }
    return nullptr;
}

int BandToolBar::bandId(const QString &name) const
{
    for (const Band &b : bands_) {
        if (b.name == name.toUpper())
            return b.id;
    }
    return 0;
}

void BandToolBar::UPDATE() { update(); }

void BandToolBar::setButtonStyle(int style)
{
    const Qt::ToolButtonStyle s = style == 1 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon;
    setToolButtonStyle(s);
    for (const auto &entry : named_)
        entry.second->setToolButtonStyle(s);
}

QPoint BandToolBar::samplePoint(const QWidget *box) const
{
    if (!shell_ || !box)
        return QPoint();
    // The open list of a box may be wider than the box: the sample goes beside it.
    int right = box->width();
    if (const auto *special = qobject_cast<const CBSPECIAL *>(box))
        right = qMax(right, special->listWidth() + 2);
    const int x = box->mapTo(shell_, QPoint(right, 0)).x();
    const int y = mapTo(shell_, QPoint(0, height())).y();
    return QPoint(x, y);
}

void BandToolBar::DISPATCH(BoxNotification notification, QComboBox *sender)
{
    if (!shell_)
        return;
    const bool fontBox = sender && (sender == shell_->O_FACECB.data() || sender == shell_->O_SIZECB.data());
    switch (notification) {
    case BoxNotification::DropDown:
        if (fontBox)
            shell_->FONTSHOW(samplePoint(sender), shell_->fontState().SFACE, shell_->fontState().NPTS);
        break;
    case BoxNotification::CloseUp:
        if (shell_->OFONTSHOW) {
            delete shell_->OFONTSHOW.data();
            shell_->OFONTSHOW = nullptr;
        }
        break;
    case BoxNotification::SelectionConfirmed:
        commitFont(sender);
        break;
    }
}

namespace {

// The face a face box's text names: the list's spelling of a listed face, or the face in
// force (a card's face this computer lacks) shown or typed again; nothing otherwise.
std::optional<QString> faceNamed(const QString &text, const QString &inForce)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    if (typed.compare(inForce.trimmed(), Qt::CaseInsensitive) == 0)
        return inForce.trimmed();
    return objects::listedFontName(typed);
}

} // namespace

void BandToolBar::commitFont(QComboBox *sender)
{
    STANDARDSHELLWINDOW *shell = shell_;
    const bool fromFace = sender && sender == shell->O_FACECB.data();
    const bool fromSize = sender && sender == shell->O_SIZECB.data();
    objects::FontState &font = shell->fontState();
    const std::optional<int> points =
        shell->O_SIZECB ? parseFontSize(shell->O_SIZECB->currentText()) : std::optional<int>();
    const std::optional<QString> face =
        shell->O_FACECB ? faceNamed(shell->O_FACECB->currentText(), font.SFACE) : std::optional<QString>();

    if ((fromSize && !points) || (fromFace && !face)) {
        // Nothing is applied: the boxes show the font in force again, and what was typed
        // is named in the message (an empty box was only confirmed, not typed into).
        const QString typed = sender->currentText().trimmed();
        shell->showFontInBoxes();
        if (!typed.isEmpty()) {
            platform::WARNINGBOX(shell, fromSize ? QStringLiteral("Font size") : QStringLiteral("Font name"),
                                 fromSize ? objects::badSizeText(typed) : objects::unknownFaceText(typed))
                .SHOW();
        }
        return;
    }
    // Both boxes are taken, whichever was confirmed; a box holding what names nothing
    // (typed, not confirmed) keeps the value in force, and shows it again.
    if (points)
        font.NPTS = *points;
    if (face)
        font.SFACE = *face;
    shell->showFontInBoxes();
    if (fromFace)
        shell->CHECKFONT(objects::kCodeFace);
    else if (fromSize)
        shell->CHECKFONT(objects::kCodeSize);
    // The keyboard goes back to the window: the window gives it to its control that had
    // it, the field whose text was formatted.
    if (shell->OACTIVE)
        shell->OACTIVE->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------

CBSPECIAL::CBSPECIAL(STANDARDSHELLWINDOW *shell, BandToolBar *owner, int id, QPoint origin, QSize size, int comboType,
                     int style)
    : QComboBox(owner), shell_(shell), owner_(owner), id_(id)
{
    Q_UNUSED(style);
    // Type 2: a drop-down list with an edit field. Typed text is never added to the list.
    setEditable(comboType == 2);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
    // The face entries are padded to 40 characters; the band, not the padding, sets the width.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
    move(origin);
    Q_UNUSED(size); // the band gives the box its size
    connect(this, &QComboBox::highlighted, this, [this](int index) {
        if (dropped_ && index != lastDrawn_)
            preview(itemText(index));
        lastDrawn_ = index;
    });
    connect(this, &QComboBox::activated, this, [this](int) {
        if (owner_)
            owner_->DISPATCH(BoxNotification::SelectionConfirmed, this);
    });
    if (QLineEdit *edit = lineEdit()) {
        edit->installEventFilter(this);
        // Entries are padded with blanks: a name the program puts in the field (an entry
        // chosen, the font state shown) is shown from its start, not scrolled to the
        // padding. What the user types keeps its cursor.
        connect(edit, &QLineEdit::textChanged, edit, [edit] {
            if (!edit->isModified())
                edit->setCursorPosition(0);
        });
    }
    // The padding must not push the names out of the list: they are drawn whole, and the
    // list is made wide enough for the longest one when it opens.
    view()->setTextElideMode(Qt::ElideNone);
}

int CBSPECIAL::listWidth() const
{
    const QFontMetrics metrics(view()->font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(itemText(i).trimmed()));
    return widest + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4 * metrics.averageCharWidth();
}

bool CBSPECIAL::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A typed name that is in the list, whatever its case and padding, selects that
            // entry; anything else stays as typed and the toolbar judges it.
            const QString typed = currentText().trimmed();
            for (int i = 0; i < count(); ++i) {
                if (itemText(i).trimmed().compare(typed, Qt::CaseInsensitive) == 0) {
                    setCurrentIndex(i);
                    break;
                }
            }
            if (owner_)
                owner_->DISPATCH(BoxNotification::SelectionConfirmed, this);
            return true;
        }
        if (key == Qt::Key_Escape && shell_) {
            // Typing given up: the box shows the font in force again.
            shell_->showFontInBoxes();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CBSPECIAL::showPopup()
{
    view()->setMinimumWidth(listWidth());
    dropped_ = true;
    if (owner_)
        owner_->DISPATCH(BoxNotification::DropDown, this);
    QComboBox::showPopup();
}

void CBSPECIAL::hidePopup()
{
    QComboBox::hidePopup();
    // Qt also calls this when the box is merely hidden; only a list that was open closes.
    if (!dropped_)
        return;
    dropped_ = false;
    if (owner_)
        owner_->DISPATCH(BoxNotification::CloseUp, this);
}

void CBSPECIAL::preview(const QString &entry)
{
    if (shell_ && owner_)
        shell_->FONTSHOW(owner_->samplePoint(this), entry, shell_->fontState().NPTS);
}

void CBSPECIALSIZE::preview(const QString &entry)
{
    if (shell_ && owner_)
        shell_->FONTSHOW(owner_->samplePoint(this), shell_->fontState().SFACE, parseFontSize(entry).value_or(0));
}

// ---------------------------------------------------------------------------------------

FONTSAMPLE::FONTSAMPLE(STANDARDSHELLWINDOW *owner) : QFrame(owner), shell_(owner)
{
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    text_ = new QLabel(QStringLiteral("AaBbCc..."), this);
    text_->setTextFormat(Qt::PlainText);
    layout->addWidget(text_);
    FONTSET(owner ? owner->fontState().SFACE : QString(), 12);
}

void FONTSAMPLE::FONTSET(const QString &face, int points)
{
    QFont font(face);
    font.setPointSize(points > 0 ? points : 12);
    if (shell_) {
        const objects::FontState &state = shell_->fontState();
        font.setBold(state.LBOLD);
        font.setItalic(state.LITALIC);
        font.setUnderline(state.LUNDERLINE);
        QPalette pal = text_->palette();
        pal.setColor(QPalette::WindowText, state.colour());
        text_->setPalette(pal);
    }
    text_->setFont(font);
    // Very large sizes are cut to a window that still fits beside the toolbar.
    const QSize wanted = sizeHint();
    resize(qMin(wanted.width(), 640), qMin(wanted.height(), 240));
}

QFont FONTSAMPLE::sampleFont() const { return text_->font(); }
QString FONTSAMPLE::sampleText() const { return text_->text(); }

} // namespace shell
