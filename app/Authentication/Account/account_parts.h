#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QString>

#include <chrono>

class QLabel;
class QStackedLayout;
class QVBoxLayout;
namespace engine { class IdentityClient; }

// Pieces that every account and security page is made of.
namespace account_parts {

inline constexpr int kBodyMaxWidth = 640;

// The page on the frame (the back arrow in its bar) with a stack of the views it switches
// between (placeholder, failure, content).
QStackedLayout *stackedPage(QWidget *page);
// The page's scrolling body, centred within the base width; gives the column to fill.
QVBoxLayout *scrollingBody(QWidget *page);
// A page of its own on the frame (the back arrow in its bar), with that scrolling body.
QVBoxLayout *framedBody(QWidget *page);
// The title and the line under it, added to the column.
void addHeading(QVBoxLayout *column, const QString &title, const QString &subtitle);
// A small heading above a group of fields.
QLabel *sectionLabel(const QString &text, QWidget *parent = nullptr);
// The identity client, or nullptr in a build without one.
engine::IdentityClient *identity();
// Closes every page above the first page of the navigator that holds the context.
void closeToFirstPage(QWidget *context);

// Waits for the work at most the limit: true when it ended in time (its failure is raised
// here), false when the time ran out first; the work then goes on unobserved.
QCoro::Task<bool> endsWithin(QCoro::Task<> work, std::chrono::milliseconds limit);
// A page's time limit; tests shrink every limit by one divisor so that none waits for real.
std::chrono::milliseconds limit(std::chrono::milliseconds standard);
void setLimitDivisorForTesting(int divisor);

} // namespace account_parts

// An error or a success under a form: a mark and the text in the error or success colour.
class StatusBanner final : public QFrame {
    Q_OBJECT
public:
    explicit StatusBanner(QWidget *parent = nullptr);
    void showError(const QString &text);
    void showSuccess(const QString &text);
    void clear();
    QString text() const;
    bool isError() const { return _error; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void show(const QString &text, bool error);
    QLabel *_mark = nullptr;
    QLabel *_text = nullptr;
    bool _error = false;
};
