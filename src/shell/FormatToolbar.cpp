#include "shell/FormatToolbar.h"

#include "shell/ShellMenu.h"
#include "shell/ShellWindow.h"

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
    static const std::vector<ToolbarCommand> commands = {
        {IDT_OPENQUICKHELP, "OPENQUICKHELP", "&Quick help", nullptr},
        {IDT_SELECTFONT, "SELECTFONT", "&Select Font", nullptr},
        {IDT_TEXTLEFT, "TEXTLEFT", "&Left", nullptr},
        {IDT_TEXTCENTER, "TEXTCENTER", "&Center", nullptr},
        {IDT_TEXTRIGHT, "TEXTRIGHT", "&Right", nullptr},
        {IDT_TEXTJUSTIFY, "TEXTJUSTIFY", "&Justify", nullptr},
        {IDT_SAVE, "SAVE", "&Save changes", nullptr},
        {IDT_PRINTIT, "PRINTIT", "&Print", nullptr},
        {IDT_SELECTPRAYER, "SELECTPRAYER", "&Select a Prayer", "Select a Prayer"},
        {IDT_EDITLAYOUT, "EDITLAYOUT", "Edit &Layout", nullptr},
        {IDT_EDITFORM, "EDITFORM", "Edit &Form", nullptr},
        {IDT_FORMVIEW, "FORMVIEW", "&Preview as printed", nullptr},
        {IDT_EDITBACK, "EDITBACK", "Edit &Background", nullptr},
        {IDT_FONTBOLD, "FONTBOLD", "&Bold", nullptr},
        {IDT_FONTITALIC, "FONTITALIC", "&Italic", nullptr},
        {IDT_FONTUNDERLINE, "FONTUNDERLINE", "&Underline", nullptr},
        {IDT_FONTCOLOR, "FONTCOLOR", "&Color", nullptr},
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

MYTOOLBAR::MYTOOLBAR(QWidget *parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("Toolbar"));
    setWindowTitle(QStringLiteral("Toolbar"));
    main_ = new QToolBar(this);
    main_->setObjectName(kMainBand);
    main_->setIconSize(QSize(16, 16));
    insertBand(Band{kMainBand, main_, nullptr}, -1);
    named_[kMainBand] = main_;
}

MYTOOLBAR::~MYTOOLBAR()
{
    // The boxes hide their lists as they go down with the toolbar: they must not report
    // that to a toolbar that is half destroyed.
    for (CBSPECIAL *box : findChildren<CBSPECIAL *>())
        box->detach();
}

void MYTOOLBAR::insertBand(Band band, int position)
{
    if (position < 0 || position >= int(bands_.size())) {
        band.action = addWidget(band.widget);
        bands_.push_back(band);
    } else {
        band.action = insertWidget(bands_[size_t(position)].action, band.widget);
        bands_.insert(bands_.begin() + position, band);
    }
}

QToolBar *MYTOOLBAR::bandToolBar(const QString &band) const { return namedToolBar(band.isEmpty() ? kMainBand : band); }

QToolBar *MYTOOLBAR::namedToolBar(const QString &name) const
{
    const auto it = named_.find(name.toUpper());
    return it == named_.end() ? nullptr : it->second;
}

QAction *MYTOOLBAR::APPENDITEM(int commandId, const QIcon &image, const QString &label, const QString &band,
                               int buttonId)
{
    QToolBar *bar = bandToolBar(band);
    if (!bar)
        return nullptr;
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
    bar->addAction(action);
    return action;
}

void MYTOOLBAR::APPENDSEPARATOR(const QString &band)
{
    if (QToolBar *bar = bandToolBar(band))
        bar->addSeparator();
}

QAction *MYTOOLBAR::item(int commandId, const QString &band) const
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

void MYTOOLBAR::ADDTIPTEXT(int commandId, const QString &tip, const QString &band)
{
    if (QAction *action = item(commandId, band))
        action->setToolTip(tip);
}

void MYTOOLBAR::PRESSITEM(int commandId, const QString &band)
{
    if (QAction *action = item(commandId, band))
        action->setChecked(true);
}

void MYTOOLBAR::UNPRESSITEM(int commandId, const QString &band)
{
    if (QAction *action = item(commandId, band))
        action->setChecked(false);
}

bool MYTOOLBAR::ISPRESSED(int commandId, const QString &band) const
{
    const QAction *action = item(commandId, band);
    return action && action->isChecked();
}

void MYTOOLBAR::ENABLEITEM(int commandId, const QString &band)
{
    if (QAction *action = item(commandId, band))
        action->setEnabled(true);
}

void MYTOOLBAR::DISABLEITEM(int commandId, const QString &band)
{
    if (QAction *action = item(commandId, band))
        action->setEnabled(false);
}

bool MYTOOLBAR::isItemEnabled(int commandId, const QString &band) const
{
    const QAction *action = item(commandId, band);
    return action && action->isEnabled();
}

bool MYTOOLBAR::ADDBAND(const QString &name, QWidget *control, int position, int minWidth, int minHeight,
                        const QString &label)
{
    if (!control)
        return false;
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
    insertBand(Band{name.toUpper(), holder, nullptr}, position);
    return true;
}

QToolBar *MYTOOLBAR::ADDSUBTOOLBARBAND(const QString &name, int position, int width, int style)
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(name.toUpper());
    bar->setIconSize(QSize(16, 16));
    bar->setMinimumWidth(width);
    // 0x800 asks for flat buttons, which are Qt's tool buttons anyway; 0x100 for tooltips,
    // which every action has.
    Q_UNUSED(style);
    insertBand(Band{name.toUpper(), bar, nullptr}, position);
    named_[name.toUpper()] = bar;
    return bar;
}

QStringList MYTOOLBAR::bandNames() const
{
    QStringList names;
    for (const Band &b : bands_)
        names << b.name;
    return names;
}

QWidget *MYTOOLBAR::band(const QString &name) const
{
    for (const Band &b : bands_) {
        if (b.name == name.toUpper())
            return b.widget;
    }
    return nullptr;
}

void MYTOOLBAR::UPDATE() { update(); }

void MYTOOLBAR::setButtonStyle(int style)
{
    const Qt::ToolButtonStyle s = style == 1 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon;
    setToolButtonStyle(s);
    for (const auto &entry : named_)
        entry.second->setToolButtonStyle(s);
}

QPoint MYTOOLBAR::samplePoint(const QWidget *box) const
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

void MYTOOLBAR::DISPATCH(BoxNotification notification, QComboBox *sender)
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

void MYTOOLBAR::commitFont(QComboBox *sender)
{
    STANDARDSHELLWINDOW *shell = shell_;
    const bool fromFace = sender && sender == shell->O_FACECB.data();
    const bool fromSize = sender && sender == shell->O_SIZECB.data();
    objects::FontState &font = shell->fontState();
    if (shell->O_SIZECB) {
        const std::optional<int> points = parseFontSize(shell->O_SIZECB->currentText());
        if (points) {
            font.NPTS = *points;
        } else {
            // A size that is no whole number of points in range is not taken: the box goes
            // back to the size in force and the text keeps it.
            shell->O_SIZECB->setEditText(QString::number(font.NPTS));
            if (fromSize)
                return;
        }
    }
    // A face box left empty (the font state not shown yet) names no face to take.
    if (shell->O_FACECB && !shell->O_FACECB->currentText().trimmed().isEmpty())
        font.SFACE = shell->O_FACECB->currentText().trimmed();
    if (fromFace)
        shell->CHECKFONT(1);
    else if (fromSize)
        shell->CHECKFONT(2);
    if (shell->OACTIVE)
        shell->OACTIVE->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------

CBSPECIAL::CBSPECIAL(STANDARDSHELLWINDOW *shell, MYTOOLBAR *owner, int id, QPoint origin, QSize size, int comboType,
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
