#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QHBoxLayout;
class QScrollArea;
class CopyAsButton;
class SaveToWorkspaceButton;

// The result of a generation with several variants of one text: pills to choose a variant and
// a card with the chosen variant's text and its actions.
class VariantPicker final : public QWidget {
    Q_OBJECT
public:
    VariantPicker(QList<QJsonObject> variants, QString title, QWidget *parent = nullptr);

    // A rebuild with another list keeps the chosen index while it is still valid.
    void setVariants(QList<QJsonObject> variants);
    void choose(int index);

    int chosenIndex() const { return _index; }
    QString chosenText() const;
    // The chosen variant's style, "Standard" when it has none (the label it is saved with).
    QString chosenStyleLabel() const;
    QStringList pillLabels() const;
    static QString textOf(const QJsonObject &variant);
    static QString pillLabel(const QJsonObject &variant, int index);
    // The platform the shown variant is saved for (the tool's own); none keeps the default.
    void setSavePlatform(std::optional<QString> platform);
    SaveToWorkspaceButton *saveButton() const { return _save; }

Q_SIGNALS:
    void chosenChanged(int index);

private:
    void rebuild();
    void syncChosen();

    QList<QJsonObject> _variants;
    QString _title;
    int _index = 0;
    bool _shownOnce = false;
    QScrollArea *_pillArea = nullptr;
    QHBoxLayout *_pills = nullptr;
    QWidget *_card = nullptr;
    QLabel *_text = nullptr;
    CopyAsButton *_copy = nullptr;
    SaveToWorkspaceButton *_save = nullptr;
    std::optional<QString> _savePlatform;
};
