#pragma once

#include <QPlainTextEdit>

// The composer's text field: one to six lines high, Enter sends and Shift+Enter breaks the line.
class ChatInput final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ChatInput(QWidget *parent = nullptr);
    QString text() const { return toPlainText(); }
    void setText(const QString &text);   // the caret goes to the end
    int cursorPosition() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitHeight();
};
