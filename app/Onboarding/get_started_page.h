#pragma once

#include <QWidget>

class GradientButton;
class QPushButton;

// The welcome of a user whose address was just confirmed: what the product does, three first
// steps, and the way on to the quickstart or straight to the shell.
class GetStartedPage final : public QWidget {
    Q_OBJECT
public:
    explicit GetStartedPage(QWidget *parent = nullptr);

    GradientButton *createButton() const { return _create; }
    QPushButton *skipButton() const { return _skip; }

private:
    GradientButton *_create = nullptr;
    QPushButton *_skip = nullptr;
};
