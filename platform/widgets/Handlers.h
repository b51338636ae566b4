#pragma once
// Event handlers run guarded: an exception that leaves one is shown in the standard exception
// box right there, so it never unwinds through the toolkit's event dispatch.
#include "platform/widgets/Dialogs.h"

#include <exception>
#include <utility>

template <typename F> void RunGuarded(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& error) {
        TDialogs::Instance().ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        TDialogs::Instance().ShowException(QString());
    }
}

// A slot without arguments that runs the handler guarded.
template <typename F> auto Guarded(F handler) {
    return [handler = std::move(handler)]() mutable { RunGuarded(handler); };
}
