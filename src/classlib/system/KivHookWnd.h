#pragma once
// Ties a window and its window procedure to the object that stands for the window and a
// method of it. It only holds the values.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace library {

class KIVHOOKWND
{
public:
    KIVHOOKWND(QWidget *window, void *winProc, QObject *object, const QString &method, bool defaultFirst)
        : HANDLE(window), WINPROC(winProc), _OBJECT(object), _METHOD(method), DEFAULTFIRST(defaultFirst)
    {
    }

    QPointer<QWidget> HANDLE;
    void *WINPROC = nullptr;
    QPointer<QObject> _OBJECT;
    QString _METHOD;
    // The window's default procedure runs first.
    bool DEFAULTFIRST = false;
};

} // namespace library
