#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QToolButton;
class QVBoxLayout;

// Audits a sponsorship agreement picked as a PDF: the backend flags its risky clauses and
// answers a counter-strategy.
class ContractScannerPage final : public QWidget {
    Q_OBJECT
public:
    struct PickedFile {
        QString name;
        qint64 size = 0;
        QByteArray bytes;
        QString path;
    };
    struct Counts {
        int high = 0;
        int medium = 0;
        int low = 0;
    };
    // The largest agreement the backend reads.
    static constexpr qint64 kMaxBytes = 20 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kTimeout{120000};

    static QString _formatFileSize(qint64 bytes);
    static Counts countsOf(const QList<QJsonObject> &flags);
    // A flag's severity as its card shows it: lower case, "medium" when it has none.
    static QString severityOf(const QJsonObject &flag);

    explicit ContractScannerPage(QString workspaceId = {}, QWidget *parent = nullptr);

    void _pickPdfFile();
    // Takes a file the picker gave, as _pickPdfFile does once the picker answers.
    void _takeFile(const QString &path);
    void _clearSelectedFile();
    void _analyzeContract();
    void _copyNegotiationTips();

    const std::optional<PickedFile> &selectedFile() const { return _file; }
    bool isAnalyzing() const { return _isAnalyzing; }
    const std::optional<QString> &errorMessage() const { return _errorMessage; }
    const std::optional<QString> &resultStatus() const { return _status; }
    const QList<QJsonObject> &redFlags() const { return _redFlags; }
    QString negotiationSuggestions() const { return _suggestions; }

private:
    QCoro::Task<> pick();
    QCoro::Task<> analyze(PickedFile file, quint64 scan);
    void render();
    // The keyboard goes to the answer's first action, else to the page body that shows it.
    void focusAnswer();
    QWidget *buildDropzone();
    QWidget *buildSelectedFileCard();
    QWidget *buildProcessingState();
    QWidget *buildErrorState();
    QWidget *buildAnalysisResults();
    QWidget *buildFeatureOverview();

    QString _workspaceId;
    std::optional<PickedFile> _file;
    bool _isAnalyzing = false;
    std::optional<QString> _errorMessage;
    std::optional<QString> _status;
    QList<QJsonObject> _redFlags;
    QString _suggestions;
    // A clear or a new pick starts a new scan; an older answer is dropped.
    quint64 _scan = 0;
    // The page had the keyboard when the scan started: its answer takes it when it comes.
    bool _keyboardScan = false;

    QToolButton *_clearButton = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
};
