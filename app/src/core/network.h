// The one application-wide network manager: it outlives every page, so no in-flight reply dies with its owner.
#pragma once

class QNetworkAccessManager;

namespace lu {

QNetworkAccessManager &network();

} // namespace lu
