// GSettings through GIO in this process: one D-Bus round trip per schema
// with dconf instead of one gsettings program per key.
#include "os/linux/gsettings_store.hpp"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace lumox {
namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct SchemaKeyUnref {
    void operator()(GSettingsSchemaKey* key) const { g_settings_schema_key_unref(key); }
};
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Settings = std::unique_ptr<GSettings, ObjectUnref>;
using Schema = std::unique_ptr<GSettingsSchema, SchemaUnref>;
using SchemaKey = std::unique_ptr<GSettingsSchemaKey, SchemaKeyUnref>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// GSettings objects, and the keyfile backend's file monitor, deliver their
// signals to the main context that was the thread's default when they were
// made. The writes run on worker threads without a loop of their own, so
// they all use one private context, drained at the end of every write: no
// signal waits on a context that nobody runs. One write at a time owns it.
class PrivateContextScope {
public:
    PrivateContextScope() : lock_(mutex()) { g_main_context_push_thread_default(context()); }
    // The signals queued meanwhile run (and drop their hold on the objects)
    // before the context is given up.
    ~PrivateContextScope() {
        while (g_main_context_pending(context())) g_main_context_iteration(context(), FALSE);
        g_main_context_pop_thread_default(context());
    }
    PrivateContextScope(const PrivateContextScope&) = delete;
    PrivateContextScope& operator=(const PrivateContextScope&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static GMainContext* context() {
        static GMainContext* const instance = g_main_context_new();
        return instance;
    }

    std::lock_guard<std::mutex> lock_;
};

Schema lookupSchema(const std::string& id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    return Schema(source ? g_settings_schema_source_lookup(source, id.c_str(), TRUE) : nullptr);
}

bool storeOutlivesProcess() {
    const std::unique_ptr<GSettingsBackend, ObjectUnref> backend(g_settings_backend_get_default());
    const char* type = G_OBJECT_TYPE_NAME(backend.get());
    return std::strcmp(type, "GMemorySettingsBackend") != 0 && std::strcmp(type, "GNullSettingsBackend") != 0;
}

Variant variantOf(const GSettingsValue& value) {
    GVariant* made = std::holds_alternative<std::string>(value)
                         ? g_variant_new_string(std::get<std::string>(value).c_str())
                         : g_variant_new_int32(std::get<std::int32_t>(value));
    return Variant(g_variant_ref_sink(made));
}

// Sets one key of a delayed GSettings object; false when the schema has no
// such key, its type differs or the value lies outside its range.
bool setKey(GSettings* settings, GSettingsSchema* schema, const GSettingsKeyValue& entry) {
    if (!g_settings_schema_has_key(schema, entry.key.c_str())) return false;
    const SchemaKey key(g_settings_schema_get_key(schema, entry.key.c_str()));
    const Variant value = variantOf(entry.value);
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(key.get()), g_variant_get_type(value.get())) ||
        !g_settings_schema_key_range_check(key.get(), value.get())) {
        return false;
    }
    return g_settings_set_value(settings, entry.key.c_str(), value.get());
}

bool readsBackAs(GSettings* settings, const GSettingsKeyValue& entry) {
    const Variant stored(g_settings_get_value(settings, entry.key.c_str()));
    return g_variant_equal(stored.get(), variantOf(entry.value).get());
}

}  // namespace

bool gsettingsStoreHasSchemas(const std::vector<std::string>& schemas) {
    const PrivateContextScope scope;
    if (!storeOutlivesProcess()) return false;
    for (const auto& id : schemas) {
        if (!lookupSchema(id)) return false;
    }
    return true;
}

bool writeGSettings(const std::vector<GSettingsSchemaChange>& changes) {
    const PrivateContextScope scope;
    bool accepted = true;
    std::vector<std::pair<Settings, const GSettingsSchemaChange*>> written;
    for (const auto& change : changes) {
        const Schema schema = lookupSchema(change.schema);
        if (!schema) {
            accepted = false;
            continue;
        }
        Settings settings(g_settings_new_full(schema.get(), nullptr, nullptr));
        // Delayed: the schema's keys go to the store as one change on apply.
        g_settings_delay(settings.get());
        for (const auto& entry : change.keys) {
            if (!setKey(settings.get(), schema.get(), entry)) accepted = false;
        }
        g_settings_apply(settings.get());
        written.emplace_back(std::move(settings), &change);
    }
    // Waits for the store's answers; a refused change is dropped again.
    g_settings_sync();
    for (const auto& [settings, change] : written) {
        for (const auto& entry : change->keys) {
            if (!readsBackAs(settings.get(), entry)) accepted = false;
        }
    }
    return accepted;
}

}  // namespace lumox
