#pragma once

#include <QFrame>
#include <QString>

class QLabel;

// The remake studio's report of a refused or failed remake, under its submit button: the
// error icon beside the message, both in the error colour, in a lightly tinted rounded box.
// It has no controls; the page hides it by clearing its error.
class RemakeErrorBox final : public QFrame {
    Q_OBJECT
public:
    explicit RemakeErrorBox(const QString &errorText = {}, QWidget *parent = nullptr);
    void setErrorText(const QString &text);
    QString errorText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
    QLabel *_message = nullptr;
};
