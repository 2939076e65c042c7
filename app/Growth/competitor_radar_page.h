#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <optional>

class GradientButton;
class QLineEdit;
class QVBoxLayout;

// One breakout video of a scan: a recent video running far above its creator's usual pace.
struct CompetitorBreakout {
    QString handle = QStringLiteral("@creator");
    QString videoTitle = QStringLiteral("Untitled Breakout Video");
    QString views = QStringLiteral("0");
    QString velocity = QStringLiteral("1.0x");
    int viralScore = 80;
    QString coreHook{};
    QString opportunity{};
    bool sample = false;  // figures the local backend invented, not measured ones

    // Raises AppError when a field has the wrong type.
    static CompetitorBreakout fromJson(const QJsonObject &json);
};

// A counter-perspective script written for one breakout.
struct CounterScript {
    QString title{};
    QString hook{};
    QString body{};
    QString pacing = QStringLiteral("Fast (45-60s)");

    static CounterScript fromJson(const QJsonObject &json);
    // What "Copy Complete Script" copies.
    QString completeText() const;
};

// Tracks creator handles, scans them for breakout videos and writes counter scripts.
class CompetitorRadarPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeout{40000};
    static const QStringList &sampleHandles();

    explicit CompetitorRadarPage(QString workspaceId = {}, QWidget *parent = nullptr);

    // Trims, puts "@" in front and tracks the handle unless it is there; clears the field.
    static std::optional<QString> normalisedHandle(const QString &text);
    void _addHandle(const QString &text);
    void _removeHandle(const QString &handle);
    void _scanCompetitorVelocity();
    void _generateCounterScript(const CompetitorBreakout &breakout);

    const QStringList &handles() const { return _handles; }
    const QList<CompetitorBreakout> &breakouts() const { return _breakouts; }
    std::optional<QString> scanError() const { return _scanError; }
    bool isScanning() const { return _isScanning; }
    const QHash<QString, CounterScript> &counterScripts() const { return _counterScripts; }
    const QHash<QString, QString> &scriptErrors() const { return _scriptErrors; }
    bool isWriting(const QString &videoTitle) const { return _writing.contains(videoTitle); }

private:
    QCoro::Task<> scan(QStringList handles);
    QCoro::Task<> writeScript(CompetitorBreakout breakout);
    void render();
    void renderChannels();
    QWidget *buildBreakoutCard(const CompetitorBreakout &breakout);
    QWidget *buildScriptBox(const CompetitorBreakout &breakout, const CounterScript &script);

    QString _workspaceId;
    QLineEdit *_handleField = nullptr;
    QVBoxLayout *_channelsLayout = nullptr;
    GradientButton *_scanButton = nullptr;
    QVBoxLayout *_resultsLayout = nullptr;
    QStringList _handles;
    bool _isScanning = false;
    QList<CompetitorBreakout> _breakouts;
    std::optional<QDateTime> _lastScannedAt;
    std::optional<QString> _scanError;
    QHash<QString, CounterScript> _counterScripts;
    QHash<QString, QString> _scriptErrors;
    // Every breakout whose script is being written, by video title.
    QSet<QString> _writing;
};
