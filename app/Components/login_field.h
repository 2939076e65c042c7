#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QLineEdit;

// The filled prompt field of the image tools: a pencil icon, at most 250 characters, the
// caller's trailing controls.
class LoginField final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 250;
    LoginField(QString hint, QList<QWidget *> trailing = {}, QWidget *parent = nullptr);
    QLineEdit *edit() const { return _edit; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *_edit = nullptr;
};
