/*
 * Sends comments and votes through an API client and turns the JSON answers into models. Reading
 * passes the title's type and id as query text, while both writing calls put them in the body
 * through mediaKeys. Each coroutine copies the client pointer before it waits and uses no member
 * afterwards, so a call can outlast its SocialApi object, but not the client.
 */
#include "services/social_api.h"

#include "core/api_client.h"

namespace lu {

namespace {

// The id goes in as a number here, whereas comments() sends it as text in the query.
json::object mediaKeys(const MediaItem &item)
{
    return json::object{{"media_type", jsonString(MediaItem::typeName(item.type()))}, {"media_id", item.id()}};
}

} // namespace

RecommendResult RecommendResult::fromJson(const json::object &answer)
{
    const JsonReader r(answer);
    const json::object *stats = r.objectIfObject("recommendations");
    // Has to leave by an exception, since stats is dereferenced next.
    if (!stats)
        detail::throwExpected(QStringLiteral("recommendations"), "object");
    return RecommendResult{.myRecommendation = r.optBool("my_recommendation"),
                           .recommendations = RecommendStats::fromJson(*stats, QStringLiteral("recommendations"))};
}

SocialApi::SocialApi() : SocialApi(ApiClient::instance()) {}

SocialApi::SocialApi(ApiClient &client) : m_client(&client) {}

QCoro::Task<QList<Comment>> SocialApi::comments(MediaItem item)
{
    ApiClient *client = m_client;
    const Query query{{QStringLiteral("media_type"), MediaItem::typeName(item.type())},
                      {QStringLiteral("media_id"), QString::number(item.id())},
                      {QStringLiteral("page"), QStringLiteral("1")}};
    const json::object answer = co_await client->getJson(QStringLiteral("/comments"), query);
    co_return lenientList<Comment>(answer.if_contains("data"), QStringLiteral("data"));
}

QCoro::Task<Comment> SocialApi::postComment(MediaItem item, QString body, bool isSpoiler)
{
    ApiClient *client = m_client;
    json::object request = mediaKeys(item);
    request["body"] = jsonString(body);
    request["is_spoiler"] = isSpoiler;
    const json::object answer = co_await client->postJson(QStringLiteral("/comments"), std::move(request));
    const json::value *data = answer.if_contains("data");
    // The request has completed by now, so a failure here does not mean the comment was not
    // posted.
    if (!data || !data->is_object())
        detail::throwExpected(QStringLiteral("data"), "object");
    co_return Comment::fromJson(data->get_object(), QStringLiteral("data"));
}

QCoro::Task<RecommendResult> SocialApi::recommend(MediaItem item, bool recommends)
{
    ApiClient *client = m_client;
    json::object request = mediaKeys(item);
    request["recommends"] = recommends;
    const json::object answer = co_await client->postJson(QStringLiteral("/recommendations"), std::move(request));
    co_return RecommendResult::fromJson(answer);
}

} // namespace lu
