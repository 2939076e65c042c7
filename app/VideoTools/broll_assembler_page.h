#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class ProgressSpinner;
enum class AppIcon;

// Turns a narration script into a B-roll cut decision list, keeps the workspace's saved
// timelines in a strip, and exports the shown timeline to desktop video editors.
class BRollAssemblerPage final : public QWidget {
    Q_OBJECT
public:
    // One export format: where its document and file name are in the export answer, the
    // extension of the file written (never the answer's) and the editor it is meant for.
    struct ExportFormat {
        QString format;
        QString label;
        QString logoId;
        QString extension;
        QString editor;
    };
    static const QList<ExportFormat> &exportFormats();
    // The document text and file name of a format in an export answer, with the Premiere
    // fallbacks to the FCPXML document.
    struct ExportDocument {
        QString text;
        QString fileName;
    };
    static ExportDocument exportDocument(const QJsonObject &answer, const QString &format);
    // The file name without a final extension (a dot and ASCII letters or digits at its end).
    static QString baseName(const QString &fileName);

    explicit BRollAssemblerPage(QString workspaceId, QWidget *parent = nullptr);

    const QString &workspaceId() const { return _workspaceId; }
    QPlainTextEdit *scriptField() const { return _scriptField; }
    const QString &pacing() const { return _pacing; }
    const QString &aspectRatio() const { return _aspectRatio; }
    bool isAssembling() const { return _isAssembling; }
    bool isLoadingSaved() const { return _isLoadingSaved; }
    const std::optional<QJsonObject> &timeline() const { return _timeline; }
    const QList<QJsonObject> &savedTimelines() const { return _savedTimelines; }

    void setPacing(const QString &pacing);
    void setAspectRatio(const QString &ratio);
    // Shows a timeline in the cut decision list.
    void showTimeline(const QJsonObject &timeline);

    QCoro::Task<> _assembleTimeline();
    QCoro::Task<> _loadSavedTimelines();
    QCoro::Task<> _exportEdl(QString format);
    void _showNleSetupGuideDialog();
    // Whether the script holds words typed since a sample was picked or it was assembled.
    bool hasUnassembledScript() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFormCard();
    QWidget *_buildChoiceChip(const QString &label, const QString &value, const QString &current,
                              std::function<void(const QString &)> onSelect, QWidget *parent);
    QWidget *_buildBadge(AppIcon icon, const QString &text, QWidget *parent);
    void refreshForm();
    QCoro::Task<> _leave();
    void rebuildTimeline();
    void rebuildSaved();
    QWidget *buildSceneCard(const QJsonObject &scene, QWidget *parent);

    QString _workspaceId;
    QString _pacing;
    QString _aspectRatio;
    bool _isAssembling = false;
    bool _isLoadingSaved = true;
    QString _keptScript;   // the sample picked or the script last assembled
    std::optional<QJsonObject> _timeline;
    QList<QJsonObject> _savedTimelines;

    QPlainTextEdit *_scriptField = nullptr;
    QLabel *_pacingLabel = nullptr;
    QWidget *_pacingRow = nullptr;
    QWidget *_aspectRow = nullptr;
    QPushButton *_assembleButton = nullptr;
    ProgressSpinner *_assembleSpinner = nullptr;
    QVBoxLayout *_timelineHolder = nullptr;
    QVBoxLayout *_savedHolder = nullptr;
};
