#pragma once

#include <QObject>

namespace Veltora::Platform {

// Reports once whichever of a QML dialog's two answers comes first: connect the dialog's
// accepted/rejected to accept/reject and await `answered`.
class DialogAnswer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void answered(bool accepted);
public slots:
    void accept() { emit answered(true); }
    void reject() { emit answered(false); }
};

} // namespace Veltora::Platform
