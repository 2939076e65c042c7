#pragma once

#include "Models/recurring_template.h"
#include "Models/workspace.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;
struct SocialPost;

// The past runs of one cadence: when each ran, whether it worked, its topic, the start of its
// text, its error, and "Open Post 👉" for the post it wrote. It only reads.
class CadenceHistorySheet final : public QWidget {
    Q_OBJECT
public:
    // `openPost` opens a run's post once the sheet has closed.
    CadenceHistorySheet(Workspace workspace, RecurringTemplate cadence, std::function<void(SocialPost)> openPost,
                        QWidget *parent = nullptr);
    static void open(QWidget *context, Workspace workspace, RecurringTemplate cadence,
                     std::function<void(SocialPost)> openPost);

    bool isLoading() const { return _loading; }
    const QList<QJsonObject> &runs() const { return _runs; }
    // Shows these runs (what the load does with its answer).
    void showRuns(const QList<QJsonObject> &runs);

private:
    QCoro::Task<> fetchHistory();
    QWidget *runCard(const QJsonObject &run);

    Workspace _workspace;
    RecurringTemplate _cadence;
    std::function<void(SocialPost)> _openPost;
    bool _loading = true;
    QList<QJsonObject> _runs;
    QVBoxLayout *_body = nullptr;
};
