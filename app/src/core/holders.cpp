/*
 * Keeps one process-wide function that finds a state holder by its meta-object; it must be
 * installed before the first lookup.
 */
#include "holders.h"

namespace lu {

namespace {
HolderLookup &installed()
{
    static HolderLookup lookup;
    return lookup;
}
} // namespace

void setHolderLookup(HolderLookup lookup)
{
    installed() = std::move(lookup);
}

QObject *lookupHolder(const QMetaObject &type)
{
    const HolderLookup &lookup = installed();
    if (!lookup)
        qFatal("state holder %s asked for before the root exists", type.className());
    return lookup(type);
}

} // namespace lu
