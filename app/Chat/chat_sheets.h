#pragma once

#include "Models/workspace.h"

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <functional>

// What one citation of a reply says, with a way to copy it and to open the knowledge base.
class CitationInspectionSheet final : public QWidget {
    Q_OBJECT
public:
    CitationInspectionSheet(QJsonObject citation, Workspace workspace, QColor accent,
                            std::function<void()> onOpenKnowledgeBase, QWidget *parent = nullptr);
    static QString excerptOf(const QJsonObject &citation);
};

// The conversation's rolling memory summary.
class ThreadMemoryInspectionSheet final : public QWidget {
    Q_OBJECT
public:
    ThreadMemoryInspectionSheet(QString summary, QColor accent, QWidget *parent = nullptr);
};
