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

// The one installed implementation of interface I; a Default is made on first use.
template <class I, class Default> class ServiceSlot {
public:
    static I& get()
    {
        auto& p = ptr();
        if (!p) p = std::make_shared<Default>();
        return *p;
    }
    static std::shared_ptr<I> exchange(std::shared_ptr<I> impl)
    {
        auto old = std::move(ptr());
        ptr() = std::move(impl);
        return old;
    }

private:
    static std::shared_ptr<I>& ptr()
    {
        static std::shared_ptr<I> p;
        return p;
    }
};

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
