#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;
class QPushButton;

namespace projects {

struct RepurposeFormatOption {
    QString platform;
    QString format;
    QString label;
    QString description;
};
// The nine destinations, in the order the sheet shows them.
const QList<RepurposeFormatOption> &repurposeFormats();
// The formats ticked when the sheet opens, by the project's content type.
QStringList preselectedFormats(const QJsonObject &project);
// "Select Formats", "Generate 1 Branch Project", "Generate 3 Branch Projects".
QString branchButtonLabel(int chosen);

// Opens the sheet that branches the project's text into several formats; returns at once.
void showOneClickRepurposeSheet(QWidget *context, std::function<void()> onChanged, const QJsonObject &project,
                                const QString &sourceText);

} // namespace projects

// The content of the branch sheet: the destinations to tick and the button that sends them.
class MultiBranchRepurposeSheet final : public QWidget {
    Q_OBJECT
public:
    MultiBranchRepurposeSheet(QJsonObject project, QString sourceText, std::function<void()> onChanged,
                              QWidget *parent = nullptr);

    // In the order they were ticked.
    const QStringList &chosenFormats() const { return _chosen; }
    bool isBusy() const { return _busy; }
    void toggle(const QString &format);
    // Where the outcome is told once the sheet has closed: the page that opened it.
    void setMessageHost(QWidget *page) { _messageHost = page; }

    QCoro::Task<> _triggerRepurposeBranches();

Q_SIGNALS:
    void finished();   // the request has ended, whatever its outcome

private:
    void refresh();
    void openAdvancedEditor();

    QPointer<QWidget> _messageHost;
    QJsonObject _project;
    QString _sourceText;
    std::function<void()> _onChanged;
    QStringList _chosen;
    bool _busy = false;
    QString _status;
    QList<QWidget *> _rows;
    QPushButton *_generate = nullptr;
    QPushButton *_advanced = nullptr;
    QWidget *_busyBox = nullptr;
    QLabel *_statusLabel = nullptr;
};
