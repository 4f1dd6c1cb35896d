// Installs an implementation of a platform interface for one scope and puts
// the previous one back afterwards. Each interface declares
// `using Interface = ...` and an overload platform::install(shared_ptr<I>)
// that answers the previous implementation (nullptr restores the default).
//   auto fake = std::make_shared<platform::FakeClipboard>();
//   platform::Scoped use(fake);
#pragma once

#include <memory>
#include <utility>

namespace platform {

template <class I> class Scoped {
public:
    template <class F> explicit Scoped(std::shared_ptr<F> now) : m_old(install(std::shared_ptr<I>(std::move(now)))) {}
    ~Scoped() { install(std::move(m_old)); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    std::shared_ptr<I> m_old;
};

template <class F> Scoped(std::shared_ptr<F>) -> Scoped<typename F::Interface>;

}  // namespace platform
