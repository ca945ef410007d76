// Comments and recommendation votes on a title.
#pragma once

#include "models/comment.h"
#include "models/media_item.h"
#include "models/recommend_stats.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lu {

class ApiClient;

// The service's answer to a vote: the user's vote as it now stands (none: no vote) and the counts.
struct RecommendResult {
    std::optional<bool> myRecommendation;
    RecommendStats recommendations;

    static RecommendResult fromJson(const json::object &answer);
};

class SocialApi
{
public:
    // The process-wide client unless a test hands in its own.
    SocialApi();
    explicit SocialApi(ApiClient &client);

    // The first page of a title's comments, newest first as the service orders them.
    QCoro::Task<QList<Comment>> comments(MediaItem item);
    QCoro::Task<Comment> postComment(MediaItem item, QString body, bool isSpoiler);
    QCoro::Task<RecommendResult> recommend(MediaItem item, bool recommends);

private:
    ApiClient *m_client;
};

} // namespace lu
