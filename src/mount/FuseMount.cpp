#include "FuseMount.h"

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <vector>

namespace morvek::mount {

namespace {

// Nothing here ever changes while mounted: the kernel may keep names and
// facts as long as it likes.
constexpr double kKeepSeconds = 24 * 3600;
// The most one read asks for; the kernel never asks for more than 1 MiB.
constexpr std::size_t kLargestRead = std::size_t(1) << 20;

MountTree& TreeOf(fuse_req_t request)
{
    return *static_cast<MountTree*>(fuse_req_userdata(request));
}

struct stat StatOf(NodeId node, const NodeFacts& facts)
{
    struct stat st {};
    st.st_ino = node;
    st.st_mode = facts.kind == NodeKind::Folder ? S_IFDIR | 0555 : S_IFREG | 0444;
    st.st_nlink = facts.kind == NodeKind::Folder ? 2 : 1;
    st.st_uid = ::getuid();
    st.st_gid = ::getgid();
    st.st_size = facts.size;
    st.st_blksize = 4096;
    st.st_blocks = (facts.size + 511) / 512;
    st.st_atim = st.st_mtim = st.st_ctim = facts.modified;
    return st;
}

void LookUp(fuse_req_t request, fuse_ino_t parent, const char* name)
{
    MountTree& tree = TreeOf(request);
    const std::optional<NodeId> node = tree.Lookup(parent, name);
    if (!node) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    NodeFacts facts;
    if (const int error = tree.Facts(*node, facts)) {
        fuse_reply_err(request, error);
        return;
    }
    fuse_entry_param entry{};
    entry.ino = *node;
    entry.attr = StatOf(*node, facts);
    entry.attr_timeout = kKeepSeconds;
    entry.entry_timeout = kKeepSeconds;
    fuse_reply_entry(request, &entry);
}

void GetAttributes(fuse_req_t request, fuse_ino_t node, fuse_file_info*)
{
    NodeFacts facts;
    if (const int error = TreeOf(request).Facts(node, facts)) {
        fuse_reply_err(request, error);
        return;
    }
    const struct stat st = StatOf(node, facts);
    fuse_reply_attr(request, &st, kKeepSeconds);
}

void OpenFolder(fuse_req_t request, fuse_ino_t node, fuse_file_info* file)
{
    if (!TreeOf(request).List(node)) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    file->cache_readdir = 1;
    file->keep_cache = 1;
    fuse_reply_open(request, file);
}

// Offsets: 1 after ".", 2 after "..", then one more after each listed node.
void ReadFolder(fuse_req_t request, fuse_ino_t node, size_t size, off_t offset, fuse_file_info*)
{
    const std::vector<ListedNode>* listed = TreeOf(request).List(node);
    if (!listed) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    std::vector<char> buffer(size);
    std::size_t used = 0;
    std::string name;
    for (auto at = static_cast<std::size_t>(offset); at < listed->size() + 2; ++at) {
        struct stat st {};
        if (at < 2) {
            name = at == 0 ? "." : "..";
            st.st_ino = node;
            st.st_mode = S_IFDIR;
        } else {
            const ListedNode& child = (*listed)[at - 2];
            name = child.name;
            st.st_ino = child.node;
            st.st_mode = child.kind == NodeKind::Folder ? S_IFDIR : S_IFREG;
        }
        const std::size_t needed = fuse_add_direntry(request, buffer.data() + used, size - used, name.c_str(), &st,
                                                     static_cast<off_t>(at + 1));
        if (needed > size - used)
            break;
        used += needed;
    }
    fuse_reply_buf(request, buffer.data(), used);
}

void Open(fuse_req_t request, fuse_ino_t node, fuse_file_info* file)
{
    if ((file->flags & O_ACCMODE) != O_RDONLY) {
        fuse_reply_err(request, EROFS);
        return;
    }
    MountTree::OpenFile held;
    if (const int error = TreeOf(request).Open(node, held)) {
        fuse_reply_err(request, error);
        return;
    }
    // What the kernel cached of an entry stays only while its archive is
    // the file mounted: once it is not, every read comes here and fails.
    // A picture's bytes stay as they were encoded.
    file->keep_cache = held || TreeOf(request).ArchiveUnchanged(node) ? 1 : 0;
    file->fh = held ? reinterpret_cast<std::uint64_t>(new MountTree::OpenFile(std::move(held))) : 0;
    fuse_reply_open(request, file);
}

const MountTree::OpenFile& HeldBy(const fuse_file_info* file)
{
    static const MountTree::OpenFile kNothing;
    return file->fh ? *reinterpret_cast<const MountTree::OpenFile*>(file->fh) : kNothing;
}

// An entry's bytes go from the archive file to the kernel by splice, never
// through this process's memory; the archive is checked just before.
void ReadEntry(fuse_req_t request, fuse_ino_t node, size_t size, off_t offset)
{
    const MountTree::ArchiveRange range = TreeOf(request).RangeToRead(node, static_cast<std::uint64_t>(offset), size);
    if (range.error != 0) {
        fuse_reply_err(request, range.error);
        return;
    }
    if (range.length == 0) {
        fuse_reply_buf(request, nullptr, 0);
        return;
    }
    fuse_bufvec data = FUSE_BUFVEC_INIT(range.length);
    data.buf[0].flags = static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK | FUSE_BUF_FD_RETRY);
    data.buf[0].fd = range.fd;
    data.buf[0].pos = range.position;
    fuse_reply_data(request, &data, FUSE_BUF_SPLICE_MOVE);
}

void Read(fuse_req_t request, fuse_ino_t node, size_t size, off_t offset, fuse_file_info* file)
{
    if (!file->fh) {
        ReadEntry(request, node, size, offset);
        return;
    }
    thread_local std::vector<char> buffer(kLargestRead);
    if (size > buffer.size())
        buffer.resize(size);
    const std::int64_t got =
        TreeOf(request).Read(node, HeldBy(file), static_cast<std::uint64_t>(offset), size, buffer.data());
    if (got < 0)
        fuse_reply_err(request, static_cast<int>(-got));
    else
        fuse_reply_buf(request, buffer.data(), static_cast<std::size_t>(got));
}

void Release(fuse_req_t request, fuse_ino_t, fuse_file_info* file)
{
    delete reinterpret_cast<MountTree::OpenFile*>(file->fh);
    fuse_reply_err(request, 0);
}

// Replies by splice where the kernel can take them.
void Init(void*, fuse_conn_info* connection)
{
    connection->want |= connection->capable & (FUSE_CAP_SPLICE_WRITE | FUSE_CAP_SPLICE_MOVE);
}

fuse_lowlevel_ops Operations()
{
    fuse_lowlevel_ops ops{};
    ops.init = Init;
    ops.lookup = LookUp;
    ops.getattr = GetAttributes;
    ops.opendir = OpenFolder;
    ops.readdir = ReadFolder;
    ops.open = Open;
    ops.read = Read;
    ops.release = Release;
    return ops;
}

struct SessionEnd {
    void operator()(fuse_session* session) const { fuse_session_destroy(session); }
};

// The session's parse leaves a copy of the options that is ours to free.
struct ArgumentsEnd {
    void operator()(fuse_args* args) const { fuse_opt_free_args(args); }
};

}  // namespace

std::optional<std::string> ServeMount(MountTree& tree, const ServeSettings& settings)
{
    std::vector<const char*> arguments{"morvek", "-o", "ro,default_permissions,fsname=morvek,subtype=morvek"};
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(arguments.size()), const_cast<char**>(arguments.data()));
    const std::unique_ptr<fuse_args, ArgumentsEnd> freeArguments(&args);
    const fuse_lowlevel_ops ops = Operations();
    const std::unique_ptr<fuse_session, SessionEnd> session(fuse_session_new(&args, &ops, sizeof ops, &tree));
    if (!session)
        return "cannot start a FUSE session";
    // The session's own handlers end it and unmount; FUSE installs them
    // only over the default ones, so any earlier handler goes first (a mount
    // writes no temporary file that one would remove).
    for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE})
        std::signal(signal, SIG_DFL);
    if (fuse_set_signal_handlers(session.get()) != 0)
        return "cannot set the signal handlers";
    if (fuse_session_mount(session.get(), settings.mountPoint.c_str()) != 0) {
        fuse_remove_signal_handlers(session.get());
        return "cannot mount at '" + settings.mountPoint + "'";
    }
    fuse_daemonize(settings.foreground ? 1 : 0);
    fuse_loop_config* loop = fuse_loop_cfg_create();
    fuse_session_loop_mt(session.get(), loop);
    fuse_loop_cfg_destroy(loop);
    fuse_session_unmount(session.get());
    fuse_remove_signal_handlers(session.get());
    return std::nullopt;
}

}  // namespace morvek::mount
