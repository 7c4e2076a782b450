/*
 * Turns a Python object into a series_view of contiguous doubles, or throws a Python exception
 * that names the argument. The input passes through as_array, then a shape check, then a type
 * check that goes item by item only for object arrays, and last the conversion to double. The
 * finite check comes after the conversion because it reads the final doubles. Gaps travel through
 * all of this as NaN, which is accepted only when the caller asked for gaps.
 */
#include "series_input.h"

#include <cmath>
#include <limits>
#include <string>

namespace py = pybind11;

namespace armafit_python
{
    namespace
    {
        std::string describe(py::handle value)
        {
            return py::str(py::repr(value)).cast<std::string>();
        }

        // Integers and floats of every width; booleans, complex numbers, text and dates are no
        // observations.
        bool is_real_dtype(const py::dtype& type)
        {
            // The kind code ignores width and byte order, so float32 and int8 pass just as float64
            // does.
            const char kind = type.kind();
            return kind == 'i' || kind == 'u' || kind == 'f';
        }

        py::array as_array(py::handle y, const char* name)
        {
            if (y.is_none())
                throw py::type_error(std::string(name) + " must be a sequence of numbers, got None");
            // NumPy would turn text into a zero-dimensional array, and the caller would then get a
            // complaint about shape instead of type.
            if (py::isinstance<py::str>(y) || py::isinstance<py::bytes>(y))
                throw py::type_error(std::string(name) + " must be a sequence of numbers, not "
                                     + describe(y.get_type()));
            // NumPy infers the type; a list of numbers and None gives dtype object, caught below.
            try
            {
                return py::module_::import("numpy").attr("asarray")(y);
            }
            catch (py::error_already_set& e)
            {
                // Whatever NumPy raised, for example on a ragged list, becomes a type_error that
                // keeps NumPy's own message.
                throw py::type_error(std::string(name) + " must be a sequence of numbers: "
                                     + e.what());
            }
        }
    }

    series_view read_series(py::handle y, const char* name, bool gaps)
    {
        const std::string label(name);
        py::array a = as_array(y, name);
        // Set only by the object branch; a float array already carries its gaps as NaN and needs
        // no rewriting.
        bool missing_found = false;
        if (a.ndim() != 1)
            throw py::value_error(label + " must be one-dimensional, got an array of shape "
                                  + describe(a.attr("shape")));
        if (a.dtype().kind() == 'O')
        {
            // Python numbers of any kind (int beyond 64 bits, Fraction, Decimal) as floats; a
            // value that is no number names its index.
            for (py::ssize_t i = 0; i < a.shape(0); ++i)
            {
                py::object item = a.attr("__getitem__")(i);
                // None and pandas' NA mark a missing observation, as NaN does.
                if (item.is_none()
                    || py::str(item.get_type().attr("__name__")).cast<std::string>() == "NAType")
                {
                    if (!gaps)
                        throw py::value_error(label + " at position " + std::to_string(i) +
                                              " is missing; every value must be a finite number");
                    missing_found = true;
                    continue;
                }
                // Text is refused by name first, and the __float__ test then catches other
                // objects, so the error can give the position.
                if (py::isinstance<py::str>(item) || !py::hasattr(item, "__float__"))
                    throw py::type_error(label + " at position " + std::to_string(i) +
                                         " is not a number: " + describe(item));
            }
        }
        else if (!is_real_dtype(a.dtype()))
            throw py::type_error(label + " must hold real numbers, got dtype "
                                 + py::str(a.dtype()).cast<std::string>());

        if (missing_found)
        {
            // NumPy cannot convert pandas' NA: each value by itself, NaN at the gaps.
            py::array_t<double> copy(a.shape(0));
            // Filled through a raw pointer; assigning copy to a below shares the same array, so
            // the values stay alive.
            double* out = copy.mutable_data();
            const double gap = std::numeric_limits<double>::quiet_NaN();
            for (py::ssize_t i = 0; i < a.shape(0); ++i)
            {
                py::object item = a.attr("__getitem__")(i);
                const bool missing =
                    item.is_none() ||
                    py::str(item.get_type().attr("__name__")).cast<std::string>() == "NAType";
                out[i] = missing ? gap : py::float_(item).cast<double>();
            }
            a = copy;
        }
        series_view v;
        // On a failed conversion ensure clears the Python error and returns an empty handle, hence
        // the test that follows. An integer such as 10**400 has __float__ but overflows here.
        v.owner = decltype(v.owner)::ensure(a);
        if (!v.owner)
            throw py::value_error(label + " holds a number that does not fit a double");
        v.data = v.owner.data();
        v.n = static_cast<int64_t>(v.owner.shape(0));
        if (v.n == 0)
            throw py::value_error(label + " is empty; the series needs at least one observation");
        // Infinities are refused even with gaps; NaN passes only with gaps.
        for (int64_t i = 0; i < v.n; ++i)
            if (!std::isfinite(v.data[i]) && !(gaps && std::isnan(v.data[i])))
                throw py::value_error(label + " at position " + std::to_string(i) + " is "
                                      + describe(py::float_(v.data[i]))
                                      + "; every value must be a finite number");
        return v;
    }
}
