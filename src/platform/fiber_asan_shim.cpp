// Sanitizer build only (CMake leaves this file out otherwise).
//
// With BOOST_USE_UCONTEXT and BOOST_USE_ASAN, Boost.Context 1.74's fibers are header-only except
// for fiber_activation_record::current(), the thread-local pointer to the record of the context
// running now. Debian's libboost_context is built for the fcontext back-end and does not export
// it, so we define it here as Boost's own src/fiber.cpp would: per thread, a pointer that starts
// at a record for the thread's main context (built with getcontext(), main_ctx true). The fiber
// headers swap it at every resume and never delete the main record; it lives as long as the
// thread.
#if defined(BOOST_USE_UCONTEXT) && defined(BOOST_USE_ASAN)

#include <boost/context/fiber.hpp>

namespace boost {
namespace context {
namespace detail {

fiber_activation_record *&fiber_activation_record::current() noexcept
{
    thread_local fiber_activation_record mainContext; // the thread's own stack
    thread_local fiber_activation_record *currentRecord = &mainContext;
    return currentRecord;
}

} // namespace detail
} // namespace context
} // namespace boost

#endif

