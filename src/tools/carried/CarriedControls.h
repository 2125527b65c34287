#pragma once
// Controls of the editor tools that no window of the program creates yet: two picture
// controls, two single-line edits that move the focus from the keyboard, a read-only
// data browser, and the data window whose controls the smart edits walk. They behave as
// below whenever a window does create them.
#include "platform/imaging/Image.h"

#include <QFrame>
#include <QLineEdit>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QTableView>
#include <QWidget>

#include <cstdint>

class QPainter;

namespace tools {

// The window style bit that gives a control a one-pixel border.
inline constexpr uint32_t WS_BORDER = 0x00800000;

// A window holding controls; ACONTROLS is its controls in the order they were created.
class DATAWINDOW : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    QList<QWidget *> ACONTROLS() const;
};

// Draws a picture stretched over the whole control. The picture stays its creator's;
// the control never frees it, and draws nothing without one.
class ICONTROL : public QFrame
{
    Q_OBJECT
public:
    // Owner, id, origin, size, style (WS_BORDER), whether the control shows data of a
    // server (these controls show none), and the picture.
    ICONTROL(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style, bool dataAware,
             const platform::imaging::Image *bitmap);

    QWidget *OWN;
    const platform::imaging::Image *PBITMAP;
    QPainter *HCDC = nullptr; // the painter of the paint in progress

    void DRAW();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Draws a picture scaled to the control with its aspect ratio kept, from the top-left
// corner of the client area. A picture without pixels draws nothing.
class ISCONTROL : public QFrame
{
    Q_OBJECT
public:
    ISCONTROL(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style, bool dataAware,
              const platform::imaging::Image *bitmap);

    const platform::imaging::Image *PBITMAP;
    int CX = 0; // window width less client width: the frame
    int CY = 0;

    // The size the picture is drawn at in a control of that window size.
    QSize drawnSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A single-line edit in which Enter moves the focus on, as Tab does.
class SLESPECIAL : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
};

// A single-line edit chained to the other SMARTSLE controls of its owner: Enter goes to
// the next (from the last to the first), Down to the next (the last stays), Up to the
// previous (the first stays). The control reached has its whole text selected.
class SMARTSLE : public QLineEdit
{
    Q_OBJECT
public:
    SMARTSLE(QWidget *owner, int id, QPoint origin, QSize size, uint32_t style);

    void NEXTSLE(SMARTSLE *start);
    void SLEDOWN(SMARTSLE *start);
    void SLEUP(SMARTSLE *start);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
};

// A data browser whose cells are never edited; a double click asks the owner of its
// owner to open its editor (OPENEDIT), when it has one.
class ROBROWSER : public QTableView
{
    Q_OBJECT
public:
    explicit ROBROWSER(QWidget *owner);

    bool __BEGINEDITFIELD(QWidget *window, QChar character) const;
    void CELLDOUBLECLICK();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace tools
