// Cost of writing and reading action files as the frame count grows. Opening a file of
// 100,000 frames must stay well under a second, and every figure must grow linearly:
// the complexity line of each family should read "N" with a small RMS.
#include "actionfile.h"
#include "benchframes.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times serialising alone: the frames are built before the loop, so making them costs the figure
// nothing.
void BM_ToXml(benchmark::State &state)
{
    const ActionList frames = makeFrames(int(state.range(0)));
    // Declared outside the loop because each document dies with its iteration, while the
    // throughput needs its size afterwards.
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray xml = actionfile::toXml(frames, 1);
        bytes = xml.size();
        benchmark::DoNotOptimize(xml.constData());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Parses from memory; BM_ReadXmlFile repeats the same checks through a path, so the gap between
// the two is the cost of file access.
void BM_ReadXml(benchmark::State &state)
{
    const QByteArray xml = actionfile::toXml(makeFrames(int(state.range(0))), 1);
    for (auto _ : state) {
        const actionfile::LoadResult r = actionfile::readXml(xml);
        // A partial or refused load would finish early and pass for a fast one, so both status and
        // frame count must match. After SkipWithError the loop has to be left by hand, hence the
        // break.
        if (r.status != actionfile::LoadResult::Loaded || r.frames.size() != state.range(0)) {
            state.SkipWithError("the file did not load");
            break;
        }
        benchmark::DoNotOptimize(r.frames.constData());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * xml.size());
}

void BM_ReadXmlFile(benchmark::State &state)
{
    QTemporaryDir dir;
    // An invalid directory also yields an empty path, so the single test below covers it.
    const QString path = dir.isValid() ? writeFramesFile(dir.path(), int(state.range(0))) : QString();
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    for (auto _ : state) {
        const actionfile::LoadResult r = actionfile::readFile(path);
        if (r.status != actionfile::LoadResult::Loaded || r.frames.size() != state.range(0)) {
            state.SkipWithError("the file did not load");
            break;
        }
        benchmark::DoNotOptimize(r.frames.constData());
    }
    state.SetComplexityN(state.range(0));
}

// Each iteration saves to the same path, so from the second on a save meets the file left by the
// one before.
void BM_SaveXmlFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("group.xml"));
    const ActionList frames = makeFrames(int(state.range(0)));
    for (auto _ : state) {
        if (!actionfile::saveXmlFile(path, frames, 1, nullptr)) {
            state.SkipWithError("cannot write the file");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}

// A single hostile Move text: its cost must grow with its length, not with its square.
void BM_MoveTextOfLength(benchmark::State &state)
{
    // N counts repeats, not characters: each adds 6, so N = 1000 gives 6,001 with the closing
    // digit.
    QString text;
    for (int i = 0; i < state.range(0); ++i)
        text += QStringLiteral("#1 P1 ");
    text += QStringLiteral("1");
    for (auto _ : state)
        benchmark::DoNotOptimize(actionfile::getServoPosBystr(text));
    state.SetComplexityN(state.range(0));
}

} // namespace

// Runs 1,000, 10,000 and 100,000 frames. The fit is fixed to N, so growth that isn't linear shows
// as a larger RMS.
BENCHMARK(BM_ToXml)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadXml)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadXmlFile)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveXmlFile)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// Goes to 1,000,000 repeats, about 6 million characters.
BENCHMARK(BM_MoveTextOfLength)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
