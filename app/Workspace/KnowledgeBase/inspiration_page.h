#pragma once

#include "Models/workspace.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ProgressSpinner;

// Examples of what works for other accounts on one platform, searched by niche or topic.
class InspirationPage final : public QWidget {
    Q_OBJECT
public:
    explicit InspirationPage(Workspace workspace, QWidget *parent = nullptr);

    static QStringList platforms();
    // The cards' columns for the width the results get.
    static int columnsForWidth(int width);
    // The platform a workspace opens with: its first connected account, else LinkedIn.
    static QString initialPlatform(const Workspace &workspace);

    const QString &platform() const { return _platform; }
    void setPlatform(const QString &platform);
    bool isSearching() const { return _searching; }
    bool hasSearched() const { return _searched; }
    const std::optional<QString> &error() const { return _error; }
    const QList<QJsonObject> &examples() const { return _examples; }

    QCoro::Task<> search();
    // Shows results without asking the backend (the gallery).
    void showResults(QList<QJsonObject> examples, std::optional<QString> error = std::nullopt);

signals:
    void searchFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int resultColumns() const;
    void rebuildChips();
    void renderResults();
    QWidget *exampleCard(const QJsonObject &example);

    Workspace _workspace;
    QString _platform;
    bool _searching = false;
    bool _searched = false;
    std::optional<QString> _error;
    QList<QJsonObject> _examples;
    int _searchSeq = 0;
    int _renderedColumns = 0;

    QWidget *_content = nullptr;
    QWidget *_chips = nullptr;
    QLineEdit *_query = nullptr;
    QPushButton *_searchButton = nullptr;
    ProgressSpinner *_searchSpinner = nullptr;
    QVBoxLayout *_resultsLayout = nullptr;
    QWidget *_results = nullptr;
};
