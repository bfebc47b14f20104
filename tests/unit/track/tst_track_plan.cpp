// The plan of a track: a decimated path whose size is bounded whatever the
// number of fixes, clipping at the view, zoom, scale bar; and the timeline
// behind the charts.
#include "unit/track/trackfixture.h"

#include "track/trackplan.h"
#include "track/tracktimeline.h"

#include <QtTest>

#include <cmath>
#include <random>

using namespace trovik;

namespace {

enum class Shape { RandomWalk, ZigZag, Spiral };

TrackProjection plan(Shape shape, int n)
{
    TrackProjection p;
    p.x.resize(size_t(n));
    p.y.resize(size_t(n));
    std::mt19937 rng(7);
    std::normal_distribution<float> step(0, 5);
    float x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
        switch (shape) {
        case Shape::RandomWalk:
            x += step(rng);
            y += step(rng);
            break;
        case Shape::ZigZag: // every step crosses a view 1000 m wide
            x = (i % 2) ? 5000.f : -5000.f;
            y = float(i % 1000);
            break;
        case Shape::Spiral:
            x = float(i) * 0.01f * std::cos(float(i) * 0.001f);
            y = float(i) * 0.01f * std::sin(float(i) * 0.001f);
            break;
        }
        p.x[size_t(i)] = x;
        p.y[size_t(i)] = y;
    }
    return p;
}

QRectF boundsOf(const TrackProjection &p)
{
    const auto [x0, x1] = std::minmax_element(p.x.begin(), p.x.end());
    const auto [y0, y1] = std::minmax_element(p.y.begin(), p.y.end());
    return QRectF(QPointF(*x0, *y0), QPointF(*x1, *y1));
}

TrackProjection points(const QList<QPointF> &pts)
{
    TrackProjection p;
    for (const QPointF &q : pts) {
        p.x.push_back(float(q.x()));
        p.y.push_back(float(q.y()));
    }
    return p;
}

} // namespace

class TestTrackPlan : public QObject
{
    Q_OBJECT
private slots:
    void millionFixesBounded_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<double>("zoom"); // times the fitted zoom
        QTest::newRow("random walk, whole track") << int(Shape::RandomWalk) << 1.0;
        QTest::newRow("random walk, zoomed in") << int(Shape::RandomWalk) << 40.0;
        QTest::newRow("spiral, whole track") << int(Shape::Spiral) << 1.0;
        QTest::newRow("spiral, zoomed in") << int(Shape::Spiral) << 200.0;
        QTest::newRow("zig-zag across the view") << int(Shape::ZigZag) << 10.0;
    }
    void millionFixesBounded()
    {
        QFETCH(int, shape);
        QFETCH(double, zoom);
        const TrackProjection p = plan(Shape(shape), 1000000);
        PlanView view = PlanView::fit(boundsOf(p), QSizeF(1200, 800), 20);
        view.pixelsPerMetre *= zoom;
        const int max = 20000;
        const std::vector<PathVertex> path = decimatedPath(p, view, max);
        QVERIFY2(path.size() <= size_t(max), qPrintable(QString::number(path.size())));
        QVERIFY(!path.empty());
        QVERIFY(path.front().moveTo);
        for (const PathVertex &v : path) {
            QVERIFY(v.point >= 0 && v.point < p.size());
            QVERIFY(v.x >= -33 && v.x <= 1233 && v.y >= -33 && v.y <= 833);
        }
    }

    // Few fixes far apart: every one is a vertex, in order, one piece.
    void everyFixOfASmallTrack()
    {
        const TrackProjection p = points({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, 50}});
        const PlanView view = PlanView::fit(boundsOf(p), QSizeF(400, 400), 10);
        const auto path = decimatedPath(p, view, 1000);
        QCOMPARE(path.size(), size_t(5));
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(path[size_t(i)].point, i);
            QCOMPARE(path[size_t(i)].moveTo, i == 0);
        }
        QCOMPARE(QPointF(path[0].x, path[0].y), QPointF(10, 390)); // south-west corner, y down
        QCOMPARE(QPointF(path[2].x, path[2].y), QPointF(390, 10));
    }

    // Fixes closer than a pixel merge, but the track still ends at its last fix.
    void closeFixesMerge()
    {
        QList<QPointF> pts;
        for (int i = 0; i <= 1000; ++i)
            pts << QPointF(i * 0.001, 0); // one metre in a thousand steps
        pts << QPointF(100, 0);
        const TrackProjection p = points(pts);
        PlanView view = PlanView::fit(boundsOf(p), QSizeF(110, 50), 5); // 1 px per metre
        const auto path = decimatedPath(p, view, 1000);
        QVERIFY2(path.size() <= 3, qPrintable(QString::number(path.size())));
        QCOMPARE(path.back().point, 1001);
    }

    void clipping_data()
    {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<int>("vertices");
        // The view shows -50..50 m both ways at 1 px/m, plus a 32 px margin.
        QTest::newRow("through the view") << QPointF(-1000, 0) << QPointF(1000, 0) << 2;
        QTest::newRow("beside the view") << QPointF(-1000, 500) << QPointF(1000, 500) << 0;
        QTest::newRow("past a corner") << QPointF(-1000, 0) << QPointF(0, 1000) << 0;
        QTest::newRow("into the view") << QPointF(-1000, 0) << QPointF(0, 0) << 2;
    }
    void clipping()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(int, vertices);
        const TrackProjection p = points({a, b});
        PlanView view;
        view.viewport = QSizeF(100, 100);
        view.pixelsPerMetre = 1;
        const auto path = decimatedPath(p, view, 100);
        QCOMPARE(int(path.size()), vertices);
        for (const PathVertex &v : path)
            QVERIFY(v.x >= -32.01 && v.x <= 132.01 && v.y >= -32.01 && v.y <= 132.01);
        if (vertices)
            QVERIFY(path.front().moveTo && !path.back().moveTo);
    }

    void zoomKeepsThePointUnderTheCursor()
    {
        PlanView v;
        v.viewport = QSizeF(800, 600);
        v.centre = QPointF(1000, -200);
        v.pixelsPerMetre = 0.5;
        const QPointF pixel(123, 456);
        const QPointF before = v.toPlan(pixel);
        v.zoomAt(pixel, 1.25);
        QCOMPARE(v.pixelsPerMetre, 0.625);
        const QPointF after = v.toPlan(pixel);
        QVERIFY(std::fabs(after.x() - before.x()) < 1e-9 && std::fabs(after.y() - before.y()) < 1e-9);
    }

    // Shapes keep their form: a degree of longitude at 60 degrees north is half
    // a degree of latitude on the plan.
    void cosineOfTheMeanLatitude()
    {
        const Track t = test::trackOf({test::fixRecord({}, 59.5, 10), test::fixRecord({}, 60.5, 11)});
        const TrackProjection p(t);
        QVERIFY(std::fabs(p.meanLatitude() - 60) < 1e-9);
        const double dx = p.x[1] - p.x[0], dy = p.y[1] - p.y[0];
        QVERIFY2(std::fabs(dx / dy - 0.5) < 1e-6, qPrintable(QString::number(dx / dy)));
    }

    // A track across the 180th meridian stays as narrow as it is: two fixes
    // 0.2 degrees apart are 0.2 degrees apart on the plan, not 359.8.
    void acrossThe180thMeridian_data()
    {
        QTest::addColumn<double>("lonA");
        QTest::addColumn<double>("lonB");
        QTest::addColumn<double>("degrees");
        QTest::newRow("east to west across 180") << 179.9 << -179.9 << 0.2;
        QTest::newRow("west to east across 180") << -179.5 << 179.5 << 1.0;
        QTest::newRow("across Greenwich") << -0.5 << 0.5 << 1.0;
        QTest::newRow("wide in the west") << -170.0 << -10.0 << 160.0;
        QTest::newRow("three quarters of the globe") << -135.0 << 135.0 << 90.0;
    }
    void acrossThe180thMeridian()
    {
        QFETCH(double, lonA);
        QFETCH(double, lonB);
        QFETCH(double, degrees);
        const Track t = test::trackOf({test::fixRecord({}, 0, lonA), test::fixRecord({}, 0, lonB)});
        const TrackProjection p(t);
        constexpr double metresPerDegree = kEarthRadiusMetres * M_PI / 180.0;
        QCOMPARE(qRound(std::fabs(p.x[1] - p.x[0]) / metresPerDegree * 100), qRound(degrees * 100));
        QCOMPARE(qRound(p.bounds().width() / metresPerDegree * 100), qRound(degrees * 100));
        // The first fix is west of the second on the plan exactly when it is
        // west along the shorter way round.
        QCOMPARE(p.x[0] < p.x[1], std::remainder(lonB - lonA, 360.0) > 0);
    }

    void scaleBar_data()
    {
        QTest::addColumn<double>("pixelsPerMetre");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("pixels");
        QTest::newRow("100 m") << 1.0 << "100 m" << 100.0;
        QTest::newRow("50 m") << 2.0 << "50 m" << 100.0;
        QTest::newRow("10 km") << 0.01 << "10 km" << 100.0;
        QTest::newRow("2 km") << 0.05 << "2 km" << 100.0;
        QTest::newRow("5000 km") << 0.00002 << "5000 km" << 100.0;
        QTest::newRow("20 cm") << 500.0 << "20 cm" << 100.0;
    }
    void scaleBar()
    {
        QFETCH(double, pixelsPerMetre);
        QFETCH(QString, label);
        QFETCH(double, pixels);
        const ScaleBar bar = scaleBarFor(pixelsPerMetre, 120);
        QCOMPARE(bar.label, label);
        QVERIFY(std::fabs(bar.pixels - pixels) < 1e-6);
    }

    // The charts' points: bounded, in time order, with the peaks kept; the
    // cursor finds the nearest fix by time.
    void timeline()
    {
        QList<QByteArray> recs;
        for (int i = 0; i < 5000; ++i) {
            const int s = i * 10;
            recs << test::fixRecord({2016, 3, 7, s / 3600, s / 60 % 60, s % 60}, 47, 8 + i * 1e-4,
                                    i == 2345 ? 4000 : 400, i % 20);
        }
        const Track t = test::trackOf(recs);
        const TrackTimeline line(t);
        QVERIFY(line.byTime());
        const auto alt = line.series(t, TrackTimeline::Value::Altitude, 100);
        QVERIFY(alt.size() <= 200);
        QVERIFY(std::is_sorted(alt.begin(), alt.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));
        QVERIFY(std::any_of(alt.begin(), alt.end(), [](const QPointF &p) { return p.y() == 4000; }));
        QCOMPARE(line.lastX(), 49990 / 3600.0);
        QCOMPARE(line.nearestPoint(t, 0.5), 180);     // 1800 s
        QCOMPARE(line.nearestPoint(t, 0.50001), 180); // nearest, not the next
        QCOMPARE(line.nearestPoint(t, -3), 0);
        QCOMPARE(line.nearestPoint(t, 99), 4999);
        QCOMPARE(line.xOf(t, 180), 0.5);
    }

    // Without dates the charts run over the fix number.
    void timelineWithoutDates()
    {
        const Track t = test::trackOf({test::fixRecord({2016, 0, 1}, 47, 8), test::fixRecord({2016, 0, 1}, 47, 8.1)});
        const TrackTimeline line(t);
        QVERIFY(!line.byTime());
        QCOMPARE(line.xOf(t, 1), 2.0);
        QCOMPARE(line.nearestPoint(t, 1.9), 1);
    }
};

QTEST_GUILESS_MAIN(TestTrackPlan)
#include "tst_track_plan.moc"
