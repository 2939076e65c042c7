#pragma once

#include "Chat/analytics_card_model.h"
#include "Components/connector_approval_card.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// One file or picture attached to a chat message.
struct ChatAttachmentPayload {
    QString name;
    QString contentType;
    std::optional<QString> dataB64;
    std::optional<QString> url;
    std::optional<qint64> size;
    std::optional<QByteArray> bytes;   // kept for the composer's preview only; never sent

    bool isImage() const;
    // "name", "content_type", then "data_b64", "url" and "size" when present.
    QJsonObject toJson() const;
    // A stored attachment: name, content type, link and a whole-number size; no data.
    static ChatAttachmentPayload fromStored(const QJsonObject &json);
};

// One message of an open conversation, held in memory only.
struct ChatMessage {
    ChatMessage(QString role, QString content);

    QString id;        // unique within the run: clock microseconds and a sequence number
    QString role;
    QString content;
    bool streaming = false;
    bool usedKb = false;
    QList<QJsonObject> citations;
    std::optional<QJsonObject> action;
    std::optional<QString> pendingActionStatus;
    std::optional<QJsonObject> brandProposal;
    std::optional<QString> brandProposalStatus;
    std::optional<AnalyticsCardData> analyticsCard;
    // Shared with the approval card, which writes the decision into it.
    std::shared_ptr<ConnectorApprovalRequest> pendingConnectorApproval;
    std::optional<int> feedback;
    QList<ChatAttachmentPayload> attachments;
    QStringList targetDocTitles;
    std::optional<QString> command;

    // What the backend knows of the message and what it was sent with, so that a branch or a
    // regeneration resends the same request and the stored history follows.
    std::optional<QString> serverId;
    QString sentPrompt;                // the prompt as sent, skills excluded
    QStringList targetDocIds;

    bool isUser() const { return role == QStringLiteral("user"); }
    bool isAssistant() const { return role == QStringLiteral("assistant"); }

    // A stored message; raises AppError when "role" is missing or not text.
    static ChatMessage fromStored(const QJsonObject &json);
    static QString newId();
};
