// Batches: each car equals the same car stepped alone, whatever the number of workers, and the
// pool splits any count of items exactly once each.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "controls/keys.h"
#include "drive/batch.h"
#include "drive/worker_pool.h"
#include "sim/physics.h"
#include "sim/state_fields.h"
#include "sim/tick.h"
#include "tests/started_state.h"

namespace {

// Inputs of step `step` for car `i`: a key now and then, controls that change every step.
std::int64_t key_of(std::size_t i, int step) {
    const std::uint32_t keys[] = {key::up, key::right, key::left, key::del, key::shift, key::down};
    return (i + static_cast<std::size_t>(step)) % 5 == 0 ? keys[(i * 7 + step) % 6] : -1;
}
float steer_of(std::size_t i, int step) {
    return 0.8f * static_cast<float>(static_cast<int>((i * 31 + step * 17) % 101) - 50) / 50.0f;
}

bool same_bits(const AppState& a, const AppState& b) {
    return std::memcmp(&a.car, &b.car, sizeof a.car) == 0 &&
           std::memcmp(&a.report, &b.report, sizeof a.report) == 0 &&
           a.front_slip == b.front_slip && a.rear_slip == b.rear_slip &&
           a.trail.count == b.trail.count &&
           std::memcmp(a.trail.points, b.trail.points, sizeof a.trail.points) == 0;
}

} // namespace

// Every stepping of the groups (in lanes, car by car, whichever is faster here), with and
// without the trail, on 1 to 8 workers: 301 cars leave a short group at the end.
TEST(Batch, EveryCarIsTheCarSteppedAloneWhateverTheWorkers) {
    constexpr std::size_t n = 301;
    std::vector<CarType> types(n, default_car_type());
    for (std::size_t i = 0; i < n; ++i) {
        types[i].mass = 700.0f + 5.0f * static_cast<float>(i);
    }
    constexpr int steps = 150;
    for (const bool trail : {true, false}) {
        std::vector<AppState> alone;
        for (std::size_t i = 0; i < n; ++i) {
            alone.push_back(make_started_state(types[i]));
        }
        for (int step = 0; step < steps; ++step) {
            for (std::size_t i = 0; i < n; ++i) {
                if (key_of(i, step) >= 0) {
                    handle_key(alone[i], static_cast<std::uint32_t>(key_of(i, step)));
                }
                set_control(alone[i], Control::steer, steer_of(i, step));
                for (int t = 0; t < 2; ++t) {
                    if (trail) {
                        tick(alone[i]);
                    } else {
                        step_car(alone[i], tick_seconds);
                    }
                }
            }
        }
        for (const BatchStepping stepping :
             {BatchStepping::lanes, BatchStepping::alone, BatchStepping::fastest}) {
            for (unsigned workers : {1u, 2u, 3u, 8u}) {
                SCOPED_TRACE(testing::Message()
                             << (trail ? "trail, " : "no trail, ") << "stepping "
                             << static_cast<int>(stepping) << ", " << workers << " workers");
                Batch batch;
                ASSERT_TRUE(make_batch(batch, types, trail, workers));
                batch.stepping = stepping;
                std::vector<std::int64_t> keys(n);
                std::vector<float> steer(n);
                std::vector<double> observations(n * batch_observation_fields());
                for (int step = 0; step < steps; ++step) {
                    for (std::size_t i = 0; i < n; ++i) {
                        keys[i] = key_of(i, step);
                        steer[i] = steer_of(i, step);
                    }
                    BatchInputs inputs;
                    inputs.keys.codes = keys.data();
                    inputs.controls[static_cast<std::size_t>(Control::steer)].values = steer.data();
                    step_batch(batch, inputs, 2, observations.data());
                }
                for (std::size_t i = 0; i < n; ++i) {
                    ASSERT_TRUE(same_bits(batch.cars[i], alone[i])) << "car " << i;
                    std::vector<double> expected(batch_observation_fields());
                    write_observation(expected.data(), alone[i]);
                    ASSERT_EQ(std::memcmp(expected.data(), &observations[i * expected.size()],
                                          expected.size() * sizeof(double)),
                              0)
                        << "car " << i;
                }
                EXPECT_EQ(batch.ticks[0], 2u * steps);
                reset_batch_car(batch, 4);
                EXPECT_TRUE(same_bits(batch.cars[4], make_started_state(types[4])));
                EXPECT_EQ(batch.ticks[4], 0u);
            }
        }
    }
}

// Values the step reads where the caller keeps them, in any layout: a value the caller's check
// would refuse (as one another thread writes after that check) leaves the car as it was; the
// others are taken as a single car takes them, doubles rounded to floats.
TEST(Batch, ARefusedValueAtTheStepLeavesItsCarAlone) {
    constexpr std::size_t n = 11; // a whole group and a short one
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Per car: a key code, then a steering angle and a rear slip switch, each as a double
    // beside another value (a stride of two doubles).
    // Codes past 32 bits hold a known key in their low 32 bits.
    const std::int64_t keys[n] = {-1,
                                  key::up,
                                  (std::int64_t{1} << 32) + key::up,
                                  key::right,
                                  key::up,
                                  -5,
                                  0xFFFFFFFFLL,
                                  key::shift,
                                  -1,
                                  (std::int64_t{1} << 40) + key::shift,
                                  key::del};
    const double steer[n] = {0.25, nan, 2.0, -inf, -0.5, 1e-3, 0.8835, 0.1, -0.0, 0.3, 1e300};
    const double slip[n] = {1, 0.5, 0, nan, 1, 2, 0, 1, -0.0, 1e-45, 1};
    std::vector<double> pairs(2 * n);
    std::vector<double> slips(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        pairs[2 * i + 1] = steer[i];
        slips[2 * i] = slip[i];
    }
    for (unsigned workers : {1u, 3u}) {
        Batch batch;
        ASSERT_TRUE(make_batch(batch, std::vector<CarType>(n, default_car_type()), false, workers));
        std::vector<AppState> alone;
        for (std::size_t i = 0; i < n; ++i) {
            set_control(batch.cars[i], Control::steer, -0.125f); // a value to keep or replace
            alone.push_back(batch.cars[i]);
            if (keys[i] >= 0 && keys[i] <= 0xFFFFFFFFLL) {
                handle_key(alone[i], static_cast<std::uint32_t>(keys[i]));
            }
            for (const auto& [control, v] :
                 {std::pair{Control::steer, steer[i]}, std::pair{Control::rear_slip, slip[i]}}) {
                if (control_value_ok(control, static_cast<float>(v))) {
                    set_control(alone[i], control, static_cast<float>(v));
                }
            }
            step_car(alone[i], tick_seconds);
        }
        BatchInputs inputs;
        inputs.keys.codes = keys;
        inputs.controls[static_cast<std::size_t>(Control::steer)] = {&pairs[1], 2 * sizeof(double),
                                                                     true};
        inputs.controls[static_cast<std::size_t>(Control::rear_slip)] = {slips.data(),
                                                                         2 * sizeof(double), true};
        step_batch(batch, inputs, 1, nullptr);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_TRUE(same_bits(batch.cars[i], alone[i])) << "car " << i << ", " << workers;
        }
        // The cases taken and refused, as the table means them.
        EXPECT_EQ(batch.cars[0].car.steer_angle, 0.25f);
        EXPECT_EQ(batch.cars[1].car.steer_angle, -0.125f);
        EXPECT_EQ(batch.cars[2].car.steer_angle, -0.125f);
        EXPECT_EQ(batch.cars[6].car.steer_angle, 0.8835f);
        EXPECT_EQ(batch.cars[10].car.steer_angle, -0.125f);
        EXPECT_FALSE(batch.cars[1].rear_slip); // 0.5 refused, and the up key cleared it
        EXPECT_TRUE(batch.cars[4].rear_slip);
        EXPECT_EQ(batch.cars[1].car.throttle, 10.0f);
        EXPECT_EQ(batch.cars[2].car.throttle, 0.0f); // 2^32 + up is no key
    }
}

// Each column of a row against the field of the state's table it stands for, read through the
// table's own accessors: a state driven a while, and states whose every field holds a value of
// its own (so that two columns swapped show), the switches set and clear, a signed zero.
TEST(Batch, AnObservationIsTheStateTableInItsOrder) {
    ASSERT_EQ(batch_observation_fields(), state_field_count);
    std::vector<AppState> states;
    AppState driven = make_started_state();
    handle_key(driven, key::up);
    set_control(driven, Control::steer, 0.4f);
    for (int t = 0; t < 120; ++t) {
        tick(driven);
    }
    states.push_back(driven);
    for (int pattern = 0; pattern < 2; ++pattern) {
        AppState s = make_started_state();
        for (std::size_t i = 0; i < state_field_count; ++i) {
            const StateField& f = state_fields[i];
            const double v = (pattern == 0 ? 1.0 : -1.0) * (static_cast<double>(i) + 1.0 / 3.0);
            switch (f.kind) {
            case FieldKind::single:
                *f.single(s) = static_cast<float>(v);
                break;
            case FieldKind::double_precision:
                *f.double_precision(s) = v;
                break;
            case FieldKind::flag:
                *f.flag(s) = (i + static_cast<std::size_t>(pattern)) % 2 == 0;
                break;
            case FieldKind::count:
                *f.count(s) = 100 + i;
                break;
            }
        }
        states.push_back(s);
    }
    states.back().report.force_y = -0.0f;
    for (std::size_t k = 0; k < states.size(); ++k) {
        const AppState& s = states[k];
        std::vector<double> row(batch_observation_fields(), 12345.0);
        write_observation(row.data(), s);
        for (std::size_t i = 0; i < state_field_count; ++i) {
            const StateField& f = state_fields[i];
            double expected = 0.0;
            switch (f.kind) {
            case FieldKind::single:
                expected = static_cast<double>(single_value(f, s));
                break;
            case FieldKind::double_precision:
                expected = double_value(f, s);
                break;
            case FieldKind::flag:
                expected = flag_value(f, s) ? 1.0 : 0.0;
                break;
            case FieldKind::count:
                expected = static_cast<double>(count_value(f, s));
                break;
            }
            EXPECT_EQ(std::memcmp(&row[i], &expected, sizeof expected), 0)
                << "state " << k << ", column " << i << " (" << f.name << "): " << row[i]
                << " against " << expected;
        }
    }
}

TEST(WorkerPool, EveryItemOnceForAnyCountAndWorkers) {
    const std::size_t counts[] = {0, 1, 31, 224, 225, 1000};
    for (unsigned workers : {1u, 2u, 7u}) {
        WorkerPool pool;
        ASSERT_TRUE(start_pool(pool, workers));
        EXPECT_EQ(pool_workers(pool), workers);
        // Every job's items kept to the end, so that a job run twice shows. The second round
        // on the pool started again: its new workers have jobs behind them.
        std::vector<std::vector<std::atomic<int>>> hits;
        hits.reserve(2 * std::size(counts));
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                ASSERT_TRUE(start_pool(pool, workers));
            }
            for (std::size_t count : counts) {
                hits.emplace_back(count);
                run_on_pool(
                    pool, count,
                    [](void* context, std::size_t begin, std::size_t end) {
                        auto& h = *static_cast<std::vector<std::atomic<int>>*>(context);
                        // The caller's first piece held up, as by a busy machine: the other
                        // workers take what is left of its share.
                        if (begin == 0) {
                            std::this_thread::sleep_for(std::chrono::microseconds(300));
                        }
                        for (std::size_t i = begin; i < end; ++i) {
                            ++h[i];
                        }
                    },
                    &hits.back());
            }
        }
        stop_pool(pool);
        for (const auto& job : hits) {
            for (std::size_t i = 0; i < job.size(); ++i) {
                ASSERT_EQ(job[i].load(), 1) << i << " of " << job.size() << ", " << workers;
            }
        }
    }
}
