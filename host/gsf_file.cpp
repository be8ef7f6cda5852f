// The HostFile routines over libgsf: the root storage and sub-storages are GsfInfileMSOle, the
// streams GsfInput. The filter reads a stream in 2048-byte pieces, seeks from the start or the
// end, and asks the position; a position past the end is kept and reads there deliver nothing,
// as with a plain file.
#include <gsf/gsf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "host/host.h"

namespace {

struct GsfNode {
    HostFile file;       // first, so that the HostFile address is the node's
    GsfInput *input;     // one reference owned
    GsfInfile *storage;  // the same object when it is a storage, else null
    gsf_off_t position;  // streams: the position the filter asked for
    gsf_off_t size;
    // What the whole file has shown of damage, shared by the root and every node opened
    // from it: the first stream that ended before its stated size.
    std::shared_ptr<std::string> damage;
};

GsfNode *NodeOf(HostFile *file) { return reinterpret_cast<GsfNode *>(file); }

int32_t NodeClose(HostFile *self);
int32_t NodeRead(HostFile *self, void *buffer, uint32_t count, uint32_t *got);
int32_t NodeUnused(HostFile *) { return -1; }
int32_t NodeSeek(HostFile *self, int32_t origin, int32_t offset);
int32_t NodeTell(HostFile *self, uint32_t *position);
int32_t NodeQuery(HostFile *, int32_t, int32_t) { return 0; } // no handle is itself the stream
int32_t NodeOpen(HostFile **result, int32_t mode, HostOpenRequest *request, int32_t one);

GsfNode *NewNode(GsfInput *input) {
    auto *node = new (std::nothrow) GsfNode{};
    if (node == nullptr) {
        g_object_unref(input);
        return nullptr;
    }
    node->file = HostFile{NodeClose, NodeRead, NodeUnused, NodeSeek, NodeTell, NodeQuery, NodeOpen};
    node->input = input;
    // A storage of an MSOle file is an infile with children; a stream answers -1.
    if (GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0)
        node->storage = GSF_INFILE(input);
    node->size = gsf_input_size(input);
    return node;
}

int32_t NodeClose(HostFile *self) {
    if (self == nullptr) return -1;
    GsfNode *node = NodeOf(self);
    g_object_unref(node->input);
    delete node;
    return 0;
}

int32_t NodeRead(HostFile *self, void *buffer, uint32_t count, uint32_t *got) {
    if (got != nullptr) *got = 0;
    if (self == nullptr || buffer == nullptr || got == nullptr) return -1;
    GsfNode *node = NodeOf(self);
    if (node->storage != nullptr) return -1;
    if (node->position >= node->size) return 0;
    const gsf_off_t left = node->size - node->position;
    const size_t n = static_cast<size_t>(std::min<gsf_off_t>(left, count));
    if (gsf_input_tell(node->input) != node->position &&
        gsf_input_seek(node->input, node->position, G_SEEK_SET))
        return -1;
    if (gsf_input_read(node->input, n, static_cast<guint8 *>(buffer)) == nullptr) {
        // The directory gives the stream more bytes than the file holds: a cut file.
        if (node->damage != nullptr && node->damage->empty()) {
            const char *name = gsf_input_name(node->input);
            *node->damage = std::string("the stream \"") + (name != nullptr ? name : "?") +
                            "\" ends early: its data stops near byte " +
                            std::to_string(node->position) + " of its " +
                            std::to_string(node->size);
        }
        return -1;
    }
    node->position += static_cast<gsf_off_t>(n);
    *got = static_cast<uint32_t>(n);
    return 0;
}

int32_t NodeSeek(HostFile *self, int32_t origin, int32_t offset) {
    if (self == nullptr) return -1;
    GsfNode *node = NodeOf(self);
    gsf_off_t base;
    switch (origin) {
    case DZ_SEEK_SET: base = 0; break;
    case DZ_SEEK_CUR: base = node->position; break;
    case DZ_SEEK_END: base = node->size; break;
    default: return -1;
    }
    const gsf_off_t to = base + offset;
    if (to < 0) return -1;
    node->position = to;
    return 0;
}

int32_t NodeTell(HostFile *self, uint32_t *position) {
    if (self == nullptr || position == nullptr) return -1;
    const gsf_off_t at = NodeOf(self)->position;
    if (at > static_cast<gsf_off_t>(UINT32_MAX)) return -1;
    *position = static_cast<uint32_t>(at);
    return 0;
}

// The child of a storage by name: exactly, else without regard to ASCII case.
GsfInput *ChildByName(GsfInfile *storage, const char *name) {
    GsfInput *child = gsf_infile_child_by_name(storage, name);
    if (child != nullptr) return child;
    const int n = gsf_infile_num_children(storage);
    for (int i = 0; i < n; ++i) {
        const char *childName = gsf_infile_name_by_index(storage, i);
        if (childName != nullptr && g_ascii_strcasecmp(childName, name) == 0)
            return gsf_infile_child_by_index(storage, i);
    }
    return nullptr;
}

int32_t NodeOpen(HostFile **result, int32_t mode, HostOpenRequest *request, int32_t /*one*/) {
    if (result == nullptr) return -1;
    *result = nullptr;
    if (request == nullptr || request->parent == nullptr) return -1;
    if (mode != DZ_OPEN_STREAM && mode != DZ_OPEN_STORAGE) return -1;
    GsfNode *parent = NodeOf(request->parent);
    if (parent->storage == nullptr) return -1;

    char name[sizeof request->name + 1];
    std::memcpy(name, request->name, sizeof request->name);
    name[sizeof request->name] = 0;
    if (name[0] == 0) return -1;

    GsfInput *child = ChildByName(parent->storage, name);
    if (child == nullptr) return -1;
    const bool isStorage =
        GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
    if (isStorage != (mode == DZ_OPEN_STORAGE)) {
        g_object_unref(child);
        return -1;
    }
    GsfNode *node = NewNode(child);
    if (node == nullptr) return -1;
    node->damage = parent->damage;
    *result = &node->file;
    return 0;
}

} // namespace

HostFile *HostOpenCompoundFile(const char *path, std::string *error) {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });

    struct stat st{};
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = "it is a directory";
        return nullptr;
    }
    GError *err = nullptr;
    GsfInput *input = gsf_input_mmap_new(path, nullptr);
    if (input == nullptr) input = gsf_input_stdio_new(path, &err);
    if (input == nullptr) {
        *error = err != nullptr && err->message != nullptr ? err->message : "cannot open the file";
        if (err != nullptr) g_error_free(err);
        return nullptr;
    }
    GsfInfile *root = gsf_infile_msole_new(input, &err);
    g_object_unref(input);
    if (root == nullptr) {
        *error = err != nullptr && err->message != nullptr ? err->message
                                                           : "not an OLE2 compound document";
        if (err != nullptr) g_error_free(err);
        return nullptr;
    }
    GsfNode *node = NewNode(GSF_INPUT(root));
    if (node == nullptr) {
        *error = "out of memory";
        return nullptr;
    }
    if (node->storage == nullptr) {
        // Cannot happen for an MSOle root, but the filter needs a storage here.
        NodeClose(&node->file);
        *error = "the root is not a storage";
        return nullptr;
    }
    node->damage = std::make_shared<std::string>();
    return &node->file;
}

std::string HostCompoundFileDamage(HostFile *root) {
    if (root == nullptr || root->close != NodeClose) return "";
    const GsfNode *node = NodeOf(root);
    return node->damage != nullptr ? *node->damage : std::string();
}

void HostCloseFile(HostFile *file) {
    if (file != nullptr && file->close != nullptr) file->close(file);
}

uint16_t HostChooseFileType(HostFile *root) {
    if (root == nullptr || root->open == nullptr) return DZ_FILETYPE_PP97_98;
    HostOpenRequest request{};
    request.parent = root;
    std::strcpy(request.name, "PP97_DUALSTORAGE");
    HostFile *dual = nullptr;
    if (root->open(&dual, DZ_OPEN_STORAGE, &request, 1) == 0 && dual != nullptr) {
        if (dual->close != nullptr) dual->close(dual);
        return DZ_FILETYPE_DUAL_PP95_97;
    }
    return DZ_FILETYPE_PP97_98;
}
