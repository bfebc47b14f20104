#pragma once
#include "retrieval/logrecord.h"

#include <QByteArrayView>

namespace trovik {

// A field text as a plain number for KML and GeoJSON: the exports' "48." for
// a whole coordinate becomes "48", which JSON requires and every reader takes.
template <int N>
QByteArrayView geoNumber(const InlineText<N> &t)
{
    QByteArrayView v = t.view();
    if (v.size() > 1 && v.endsWith('.'))
        v.chop(1);
    return v;
}

// True when the text is a number in JSON's grammar (no "inf", "nan", "1.", ".5").
inline bool isJsonNumber(QByteArrayView v)
{
    qsizetype i = 0;
    const qsizetype n = v.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && v[i] >= '0' && v[i] <= '9')
            ++i;
        return i > start;
    };
    if (i < n && v[i] == '-')
        ++i;
    if (i < n && v[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && v[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < n && (v[i] == '+' || v[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

} // namespace trovik
