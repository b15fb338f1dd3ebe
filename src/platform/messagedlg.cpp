#include "messagedlg.h"

#include <QMessageBox>

int MessageDlg(const QString &message, TMsgDlgType, TMsgDlgButtons, int)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), message, QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::No ? mrNo : mrYes;
}
