#pragma once
// The sheet preview: while the user goes through the "&Selection" menu and no child
// window is open, a borderless popup beside the menu shows a dimensioned drawing of the
// sheet the highlighted item prints on. The shell's MENUSELECT drives it.
#include <QImage>
#include <QString>
#include <QWidget>

namespace shell {

// The drawing of a sheet by its name ("ID_4UP", "ID_6UP", "ID_8UP1", "ID_8UP"): grey
// field, white sheet, dashed cut lines, one card filled, the tab strip, arrows with
// inch labels. Each has a fixed pixel size the popup takes. A null image for any other
// name.
QImage sheetPicture(const QString &name);

// The popup: a child window of its owner holding one picture, exactly its size. It
// takes neither the focus nor the activation, so an open menu stays open while it
// comes and goes. Made hidden; the owner places and shows it.
class TSIZE : public QWidget
{
    Q_OBJECT
public:
    TSIZE(QWidget *owner, const QString &bitmapName);
    const QImage &picture() const { return picture_; }
    QString bitmapName() const { return name_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString name_;
    QImage picture_;
};

} // namespace shell
