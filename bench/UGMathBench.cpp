/*
 * Times the math library's busiest paths with Google Benchmark: one fixed matrix multiplied and
 * inverted, arrays of vectors transformed by it, and a set of angles turned into a matrix. Each
 * timed loop marks its inputs or results as used, so the compiler can neither fold the work to a
 * constant nor drop it.
 */
#include "UGMath.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

TGMatrix SampleMatrix() {
    // A fixed product of scaling, two rotations and a translation. Each benchmark builds it once,
    // outside its timed loop.
    return MatScaling(2, 0.5f, 3) * MatRotationX(0.7f) * MatRotationZ(-1.2f) * MatTranslation(5, -7, 11);
}

void BM_MatMultiply(benchmark::State& State) {
    const TGMatrix A = SampleMatrix();
    TGMatrix B = MatRotationY(0.3f);
    for (auto _ : State) {
        // Feeding each product back into B chains the multiplies, so none can be skipped or moved
        // out of the loop.
        benchmark::DoNotOptimize(B = A * B);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatMultiply);

void BM_MatInverse(benchmark::State& State) {
    TGMatrix M = SampleMatrix();
    for (auto _ : State) {
        // Marking M as possibly changed keeps the compiler from computing the inverse once,
        // outside the loop.
        benchmark::DoNotOptimize(M);
        benchmark::DoNotOptimize(MatInverse(M));
    }
}
BENCHMARK(BM_MatInverse);

// The vertices of a model transformed into the world: the per-frame cost of a mesh.
void BM_VecTransformArray(benchmark::State& State) {
    const TGMatrix M = SampleMatrix();
    // The point count comes from the Arg values, 1024 or 65536.
    std::vector<TGVector> Points(State.range(0));
    for (std::size_t I = 0; I < Points.size(); ++I)
        Points[I] = Vec(float(I), float(I % 7), float(I % 13));
    std::vector<TGVector> Out(Points.size());
    for (auto _ : State) {
        for (std::size_t I = 0; I < Points.size(); ++I)
            Out[I] = VecTransform(Points[I], M);
        benchmark::DoNotOptimize(Out.data());
        benchmark::ClobberMemory();
    }
    // Items are vectors transformed: iterations times the point count.
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_VecTransformArray)->Arg(1024)->Arg(65536);

void BM_AnglesToMatrix(benchmark::State& State) {
    TGAngles A = {12.5f, 200, -30};
    for (auto _ : State) {
        // Marking the angles as possibly changed keeps the conversion from being folded to a
        // constant.
        benchmark::DoNotOptimize(A);
        benchmark::DoNotOptimize(AnglesToMatrix(A));
    }
}
BENCHMARK(BM_AnglesToMatrix);

} // namespace
