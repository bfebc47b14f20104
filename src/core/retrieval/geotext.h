#pragma once
#include "retrieval/logrecord.h"

#include <QByteArrayView>
#include <QDate>
#include <QTime>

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

// Whether a record's UTC date and time texts ("2016-03-07", "10:33:20") name a
// moment that exists. A damaged record or a logger whose clock was never set
// can hold 31 April or hour 25; KML and GeoJSON readers refuse such a time,
// so the writers leave it out instead.
inline bool isRealMoment(QByteArrayView date, QByteArrayView time)
{
    auto number = [](QByteArrayView v, qsizetype at, qsizetype digits) {
        int n = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            if (v[i] < '0' || v[i] > '9')
                return -1;
            n = n * 10 + (v[i] - '0');
        }
        return n;
    };
    if (date.size() != 10 || time.size() != 8 || date[4] != '-' || date[7] != '-' || time[2] != ':'
        || time[5] != ':')
        return false;
    return QDate::isValid(number(date, 0, 4), number(date, 5, 2), number(date, 8, 2))
           && QTime::isValid(number(time, 0, 2), number(time, 3, 2), number(time, 6, 2));
}

} // namespace trovik
