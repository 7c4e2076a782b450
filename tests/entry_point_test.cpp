// min_wrapper as a host sees it: the shared library loaded at run time, the symbol resolved by
// name, and every reported block checked against one evaluation of the objective, made here
// through the static library's own copy of the code.

#include "fit_reference.h"
#include "series_fixtures.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cmath>
#include <thread>

using namespace armafit_test;

namespace
{
    typedef double (*min_wrapper_fn)(int32_t, int32_t, int32_t, const double*, int32_t, double*,
                                     unsigned char, unsigned char, unsigned char);

    min_wrapper_fn loaded_min_wrapper()
    {
        static void* handle = dlopen(ARMAFIT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return nullptr;
        return reinterpret_cast<min_wrapper_fn>(dlsym(handle, "min_wrapper"));
    }

    const double guard = -1234.5678;

    struct call_result
    {
        double status;
        std::vector<double> params; // the k + 2 block followed by the guard slots
    };

    // One call through the loaded library, with three guard slots after the k + 2 block.
    call_result call_loaded(const model& m, const std::vector<double>& y,
                            const std::vector<double>& start, int32_t reserved = 0)
    {
        std::vector<double> params = starting_params(start);
        params.insert(params.end(), {guard, guard, guard});
        const double status = loaded_min_wrapper()(m.p, m.q, reserved, y.data(),
                                                   static_cast<int32_t>(y.size()), params.data(),
                                                   m.has_mean, m.has_drift, m.has_quadratic);
        return {status, params};
    }

    std::vector<double> block_of(const call_result& r)
    {
        return std::vector<double>(r.params.begin(), r.params.end() - 3);
    }

    std::vector<double> parameters_of(const call_result& r)
    {
        return std::vector<double>(r.params.begin(), r.params.end() - 5);
    }
}

TEST(entry_point, library_loads_and_resolves_min_wrapper)
{
    ASSERT_NE(loaded_min_wrapper(), nullptr) << dlerror();
}

struct layout_case
{
    const char* name;
    model m;
    std::vector<double> series;
    std::vector<double> start;
};

void PrintTo(const layout_case& c, std::ostream* os)
{
    *os << c.name;
}

class output_layout : public ::testing::TestWithParam<layout_case>
{
};

// sigma at k, the objective at k + 1, both from one evaluation at the reported parameters,
// and nothing written past k + 1.
TEST_P(output_layout, block_is_one_evaluation_at_the_reported_parameters)
{
    const layout_case& c = GetParam();
    ASSERT_NE(loaded_min_wrapper(), nullptr);
    const std::size_t k = static_cast<std::size_t>(param_count(c.m));
    ASSERT_EQ(c.start.size(), k);
    const call_result r = call_loaded(c.m, c.series, c.start);
    EXPECT_EQ(r.status, 1.0);
    ASSERT_EQ(r.params.size(), k + 5);
    EXPECT_EQ(bits(block_of(r)), bits(output_block_at(c.m, c.series, parameters_of(r))));
    for (std::size_t i = k + 2; i < k + 5; ++i)
        EXPECT_EQ(bits(r.params[i]), bits(guard)) << "slot " << i;
    EXPECT_TRUE(std::isfinite(r.params[k + 1]));
}

INSTANTIATE_TEST_SUITE_P(
    entry_point, output_layout,
    ::testing::Values(
        layout_case{"no_free_parameter", {0, 0, 0, 0, 0}, short_series(), {}},
        layout_case{"mean_only", {0, 0, 1, 0, 0}, short_series(), {0.0}},
        layout_case{"ar1_only", {1, 0, 0, 0, 0}, short_series(), {0.1}},
        layout_case{"ar2_drift_quadratic", {2, 0, 0, 1, 1}, short_series(), {0.1, 0.1, 0.1, 0.0}},
        layout_case{"ma2_mean", {0, 2, 1, 0, 0}, simulate_arma11(60, 0.0, 0.4, 2.0, 1.0, 21),
                    {0.0, 0.0, 2.0}},
        layout_case{"arma11_all_terms", {1, 1, 1, 1, 1}, short_series(),
                    {0.5, 0.2, 1.0, 0.1, 0.01}}),
    [](const ::testing::TestParamInfo<layout_case>& info) { return info.param.name; });

TEST(entry_point, without_free_parameters_reports_the_series_itself_and_reads_nothing)
{
    ASSERT_NE(loaded_min_wrapper(), nullptr);
    const std::vector<double> y = {1.0, 2.0, 4.0};
    const model none{0, 0, 0, 0, 0};
    const call_result from_nan = call_loaded(none, y, {});
    std::vector<double> params = {1e300, -7.0, guard};
    EXPECT_EQ(loaded_min_wrapper()(0, 0, 0, y.data(), 3, params.data(), 0, 0, 0), 1.0);
    EXPECT_EQ(from_nan.status, 1.0);
    // Every residual is the observation: S = 1 + 4 + 16 = 21, sigma = sqrt(21 * (1/2)).
    EXPECT_EQ(bits(from_nan.params[0]), bits(std::sqrt(10.5)));
    EXPECT_EQ(bits(from_nan.params[1]), bits(output_block_at(none, y, {})[1]));
    EXPECT_EQ(bits(params[0]), bits(from_nan.params[0]));
    EXPECT_EQ(bits(params[1]), bits(from_nan.params[1]));
    EXPECT_EQ(bits(params[2]), bits(guard));
}

// The context is per thread, so a call on a new thread is a call in a fresh state.
TEST(entry_point, second_call_depends_only_on_its_own_arguments)
{
    ASSERT_NE(loaded_min_wrapper(), nullptr);
    struct fit_call
    {
        model m;
        std::vector<double> series;
        std::vector<double> start;
    };
    // Mean only writes every residual; AR and MA lags then read the pre-sample ones, which
    // must be zeros again, not the previous fit's. Longer and shorter series both follow.
    const fit_call mean_only{{0, 0, 1, 0, 0}, simulate_arma11(300, 0.0, 0.0, 1.0, 1.0, 30),
                             {0.5}};
    const fit_call arma14{{1, 4, 1, 0, 0}, simulate_arma11(25, 0.5, 0.2, -3.0, 2.0, 32),
                          {0.2, 0.1, 0.1, 0.1, 0.1, -2.0}};
    const fit_call ma2{{0, 2, 1, 0, 0}, simulate_arma11(200, 0.0, 0.5, 1.0, 1.0, 31),
                       {0.1, 0.1, 0.5}};
    const fit_call orders[][2] = {{mean_only, arma14}, {arma14, ma2}, {ma2, arma14}};
    for (const auto& order : orders)
    {
        const fit_call& first = order[0];
        const fit_call& second = order[1];
        call_result fresh{0.0, {}};
        std::thread([&] { fresh = call_loaded(second.m, second.series, second.start); }).join();
        call_loaded(first.m, first.series, first.start);
        const call_result after = call_loaded(second.m, second.series, second.start);
        EXPECT_EQ(after.status, 1.0);
        EXPECT_EQ(bits(after.params), bits(fresh.params)) << "series of " << second.series.size();
    }
}

TEST(entry_point, reserved_argument_changes_nothing)
{
    ASSERT_NE(loaded_min_wrapper(), nullptr);
    const model m{1, 1, 1, 0, 0};
    const std::vector<double> y = simulate_arma11(80, 0.6, 0.3, 5.0, 1.0, 41);
    const std::vector<double> start = {0.1, 0.1, 4.0};
    const call_result with_zero = call_loaded(m, y, start, 0);
    for (int32_t reserved : {1, -1, 7, 12345, INT32_MIN, INT32_MAX})
    {
        const call_result r = call_loaded(m, y, start, reserved);
        EXPECT_EQ(r.status, 1.0);
        EXPECT_EQ(bits(r.params), bits(with_zero.params)) << "reserved = " << reserved;
    }
}

TEST(entry_point, any_nonzero_switch_byte_adds_exactly_one_slot)
{
    ASSERT_NE(loaded_min_wrapper(), nullptr);
    const std::vector<double> y = short_series();
    const std::vector<double> start = {0.3, 0.5};
    for (int slot = 0; slot < 3; ++slot)
    {
        model with_one{1, 0, 0, 0, 0};
        unsigned char* switches[] = {&with_one.has_mean, &with_one.has_drift,
                                     &with_one.has_quadratic};
        *switches[slot] = 1;
        const call_result expected = call_loaded(with_one, y, start);
        for (unsigned char byte : {2, 255})
        {
            model with_byte = with_one;
            unsigned char* byte_switches[] = {&with_byte.has_mean, &with_byte.has_drift,
                                              &with_byte.has_quadratic};
            *byte_switches[slot] = byte;
            const call_result r = call_loaded(with_byte, y, start);
            EXPECT_EQ(r.status, 1.0);
            // The same bits up to and including the guards: one slot, read as on.
            EXPECT_EQ(bits(r.params), bits(expected.params))
                << "switch " << slot << " byte " << int{byte};
        }
    }
    const call_result all_one = call_loaded({1, 1, 1, 1, 1}, y, {0.5, 0.2, 1.0, 0.1, 0.01});
    const call_result all_mixed = call_loaded({1, 1, 255, 2, 128}, y, {0.5, 0.2, 1.0, 0.1, 0.01});
    EXPECT_EQ(bits(all_mixed.params), bits(all_one.params));
}
