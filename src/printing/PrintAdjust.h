#pragma once
// The "Print adjustments" dialog: moves the printed output in 1/32 inch steps (at most
// an inch either way) and scales it by up to 20 percent, with a small diagram of the
// scale; on request the values are kept with the sheet format (_UPDATEADJ).
#include "card/PrintSettings.h"
#include "printing/PrintJob.h"

#include <QDialog>
#include <QSize>
#include <QString>

#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace printing {

enum class AdjustKind { Horizontal, Vertical, Scale };

// "Right 5/32 Inch", "Down 3/32 Inch", "12% smaller than normal", "0", "0%".
QString adjustText(AdjustKind kind, int value);
// What the user typed into an adjustment's field: the text the field shows, or a
// signed whole number. Nothing when it is neither; the range is not checked here.
std::optional<int> parseAdjustText(AdjustKind kind, const QString &text);
// The scaled rectangle of the diagram for a scale in percent: 40 x 60 grown or shrunk,
// fractions dropped.
QSize scaledDiagramSize(int scale);

// Two arrow buttons moving a position by one within a range, stopping at its ends.
class AdjustSpinner : public QWidget
{
    Q_OBJECT
public:
    AdjustSpinner(Qt::Orientation orientation, int low, int high, QWidget *parent);
    int position() const { return position_; }
    // Kept inside the range: a stored value from elsewhere may lie outside it.
    void setPosition(int value);
    QToolButton *increase;
    QToolButton *decrease;

signals:
    void spun();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void step(int by);
    int low_, high_, position_ = 0;
};

class ScaleDiagram : public QWidget
{
public:
    explicit ScaleDiagram(QWidget *parent);
    void setScale(int scale);
    QSize scaledSize() const { return scaledDiagramSize(scale_); }
    QSize sizeHint() const override { return {52, 76}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int scale_ = 0;
};

class PRINTADJUSTDLG : public QDialog
{
    Q_OBJECT
public:
    explicit PRINTADJUSTDLG(QWidget *owner);

    QGroupBox *GROUPBOX1;
    AdjustSpinner *HORIZONTALSPINNER1;
    QLineEdit *SINGLELINEEDIT1;
    AdjustSpinner *VERTICALSPINNER1;
    QLineEdit *SINGLELINEEDIT2;
    QLabel *FIXEDTEXT1;
    QLabel *FIXEDTEXT2;
    QGroupBox *GROUPBOX2;
    AdjustSpinner *VERTICALSPINNER2;
    QLineEdit *SINGLELINEEDIT3;
    QLabel *FIXEDTEXT3;
    QPushButton *PUSHBUTTON1; // &OK
    QPushButton *PUSHBUTTON2; // &Cancel
    QCheckBox *CHECKBOX1;
    QLabel *FIXEDTEXT4;
    QLabel *FIXEDTEXT5;
    ScaleDiagram *diagram;
};

class PRINTADJUST : public PRINTADJUSTDLG
{
    Q_OBJECT
public:
    // owner: the print dialog; h, v, s its current values; description the format's
    // (Print settings entry 31).
    PRINTADJUST(QWidget *owner, int h, int v, int s, const QString &description);

    QWidget *OPRNDLG;
    int NADJH = 0;
    int NADJV = 0;
    int NADJS = 0;
    bool LUPDT = false;

private:
    void horizontalSpin();
    void verticalSpin();
    // A value typed into a field moves its spinner; false (and a message) when the text
    // is no value of the field's range.
    bool takeTyped(AdjustKind kind);
    void accept() override;
};

// Writes Print settings entries 30, 28 and 29 (scale, horizontal, vertical; kept within
// their ranges) into SDEV, XDEV and YDEV of the format's record of formats.dbf, under
// the record's lock. The user is told when the record is missing, held elsewhere and
// not waited for, or the write fails; then false, and the record is as it was. A record
// written whose commit then failed (its header stamp, the disk's flush) holds them: the
// user is told they were saved but may not have reached the disk, and the answer is true.
bool _UPDATEADJ(QWidget *owner, const card::PrintSettings &settings, const QString &formatId);

} // namespace printing
