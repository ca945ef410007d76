/*
 * Loads a title's comments and posts new ones, both into one row model. A load replaces the rows
 * as a whole, while a successful post inserts a single row at the front. Sending is guarded by a
 * flag, and the signals go out after the model has changed, so handlers read the new rows and
 * count.
 */
#include "screens/detail/comments_section_state.h"

#include "core/holders.h"
#include "core/log.h"
#include "core/navigator.h"
#include "providers/auth_provider.h"
#include "services/social_api.h"
#include "screens/shell/access_gate.h"

#include <QPointer>

namespace lu {

QVariant CommentListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::UserRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return QVariant::fromValue(m_rows.at(index.row()));
}

void CommentListModel::reset(QList<Comment> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void CommentListModel::prepend(const Comment &comment)
{
    // Views must hear of the insertion before the list changes; the range 0 to 0 is the one new
    // first row.
    beginInsertRows({}, 0, 0);
    m_rows.prepend(comment);
    endInsertRows();
}

CommentsSectionState::CommentsSectionState(QObject *parent) : PageLoad(lcApp(), parent) {}

void CommentsSectionState::open(const QVariant &item)
{
    if (!item.canConvert<MediaItem>())
        return;
    m_item = item.value<MediaItem>();
    load();
}

QCoro::Task<> CommentsSectionState::fetch(Attempt attempt)
{
    SocialApi api;
    co_await settle(attempt, api.comments(m_item), [this](QList<Comment> comments) {
        m_comments.reset(std::move(comments));
        emit commentsChanged();
    });
}

void CommentsSectionState::setSpoiler(bool on)
{
    if (m_spoiler == on)
        return;
    m_spoiler = on;
    emit changed();
}

void CommentsSectionState::send(const QString &text)
{
    const QString body = text.trimmed();
    if (body.isEmpty() || m_sending)
        return;
    if (!AccessGate::instance().signedIn())
        return;
    post(body);
}

QCoro::Task<> CommentsSectionState::post(QString body)
{
    QPointer<CommentsSectionState> self(this);
    // Set before the first wait, so a second press of send finds it and is dropped.
    m_sending = true;
    emit changed();
    SocialApi api;
    // Stays empty when the request throws, which makes it the one sign of success for the steps
    // below.
    std::optional<Comment> made;
    try {
        made = co_await api.postComment(m_item, body, m_spoiler);
    } catch (...) {
    }
    if (!self)
        co_return;
    // A failed post changes nothing, so the same text and switch can be sent again.
    if (made) {
        m_comments.prepend(*made);
        // The switch belongs to a single comment, so the next one starts without it.
        m_spoiler = false;
    }
    m_sending = false;
    emit changed();
    if (made)
        emit commentsChanged();
    if (made)
        emit sent();
}

} // namespace lu
