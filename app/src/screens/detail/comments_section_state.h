// A title's comments on its page: the first page from the service, and writing a new one with its spoiler switch.
#pragma once

#include "core/page_load.h"
#include "models/comment.h"
#include "models/media_item.h"

#include <QAbstractListModel>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace lu {

// The comments as rows: a new comment is one inserted row, so the tiles already shown (a revealed spoiler, the
// list's place) stay as they are.
class CommentListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "comment"}}; }

    const QList<Comment> &rows() const { return m_rows; }
    void reset(QList<Comment> rows);
    void prepend(const Comment &comment);

private:
    QList<Comment> m_rows;
};

// The list's status is the page kit's: a failed load says what failed with a retry, and "no comments yet" shows
// only after the service answered with none.
class CommentsSectionState : public PageLoad
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList comments READ commentsVariant NOTIFY commentsChanged)
    Q_PROPERTY(QAbstractItemModel *commentModel READ commentModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY commentsChanged)
    Q_PROPERTY(bool spoiler READ spoiler WRITE setSpoiler NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)

public:
    explicit CommentsSectionState(QObject *parent = nullptr);

    // Once, when the section is created: the title whose comments load.
    Q_INVOKABLE void open(const QVariant &item);
    // The composer's text; blank text sends nothing, and a visitor is sent to sign in with the text kept.
    Q_INVOKABLE void send(const QString &text);

    const QList<Comment> &comments() const { return m_comments.rows(); }
    QAbstractItemModel *commentModel() { return &m_comments; }
    int count() const { return int(m_comments.rows().size()); }
    bool spoiler() const { return m_spoiler; }
    void setSpoiler(bool on);
    bool sending() const { return m_sending; }

signals:
    void changed();
    void commentsChanged();
    // The comment is in: the composer empties itself and lets go of the keyboard.
    void sent();

protected:
    QCoro::Task<> fetch(Attempt attempt) override;

private:
    QCoro::Task<> post(QString body);
    QVariantList commentsVariant() const { return variantList(m_comments.rows()); }

    MediaItem m_item;
    CommentListModel m_comments;
    bool m_spoiler = false;
    bool m_sending = false;
};

} // namespace lu
