"""The run front end's folders as quoted include directories of its own sources only."""

def private_includes(folders):
    """-iquote options for `folders` of this package, wherever the repository lies.

    The folders' headers include one another by file name alone; as copts (not `includes`)
    the folders stay off the include path of the targets that depend on the library, which
    see only include/run_front_end/.
    """
    repository = native.repository_name()
    root = "" if repository in ("", "@") else "external/" + repository.lstrip("@") + "/"
    options = []
    for folder in folders:
        options += ["-iquote", root + native.package_name() + "/" + folder]
    return options
