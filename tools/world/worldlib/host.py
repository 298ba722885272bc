"""Whether this machine can make worlds."""
import os
import subprocess

# The exit code of `world run` where no world can be made here, and of the world tests then:
# CTest reports it as skipped.
CANNOT_RUN_HERE = 77


def unavailable():
    """Why no world can be made here, with what would let one; None when one can."""
    if os.geteuid() != 0:
        return "worlds need root (they are network namespaces): run as root"
    if subprocess.call(["unshare", "--net", "--pid", "--mount", "--fork", "true"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) != 0:
        return ("this machine does not allow network namespaces (unshare --net failed): run where "
                "it does")
    return None
