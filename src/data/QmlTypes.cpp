/*
 * Makes the data layer's C++ types known to the QML engine, so that bindings can name them and
 * read their properties and enumerators. QML can use the objects it is handed but cannot create
 * them. The call has to come before a QML document that imports the module is loaded.
 */
#include "QmlTypes.h"

#include "CommentsSchema.h"
#include "IncrementalLoadingCollection.h"
#include "NewsSchema.h"
#include "ObservableCollection.h"
#include "PagingCollections.h"
#include "UserInfo.h"
#include "ViewModelBases.h"
#include "ViewTypes.h"

#include <QQmlEngine>

namespace Veltora::Data {

void registerDataQmlTypes()
{
    // Remembers the first call for the life of the process, so a repeated call registers nothing
    // twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Veltora";
    // The reason QML reports when a document tries to create one of these types.
    const QString made = QStringLiteral("made by the data layer");
    qmlRegisterUncreatableMetaObject(ViewEnums::staticMetaObject, uri, 1, 0, "Visibility", made);
    // Gets no QML name: the meta-type system alone needs it, so that a value can travel through
    // properties and QVariant.
    qRegisterMetaType<Thickness>();
    qmlRegisterUncreatableType<BindableBase>(uri, 1, 0, "BindableBase", made);
    qmlRegisterUncreatableType<NewsSchema>(uri, 1, 0, "NewsSchema", made);
    qmlRegisterUncreatableType<CommentsSchema>(uri, 1, 0, "CommentsSchema", made);
    qmlRegisterUncreatableType<ObservableCollectionBase>(uri, 1, 0, "ObservableCollection", made);
    qmlRegisterUncreatableType<IncrementalLoadingCollectionBase>(uri, 1, 0, "IncrementalLoadingCollection", made);
    qmlRegisterUncreatableType<NewsCollection>(uri, 1, 0, "NewsCollection", made);
    qmlRegisterUncreatableType<CommentsCollection>(uri, 1, 0, "CommentsCollection", made);
    qmlRegisterUncreatableType<ArticleBaseObject>(uri, 1, 0, "ArticleBase", made);
    qmlRegisterUncreatableType<CommentsBaseObject>(uri, 1, 0, "CommentsBase", made);
    qmlRegisterUncreatableType<ListFailureState>(uri, 1, 0, "ListFailureState", made);
    qmlRegisterUncreatableType<User>(uri, 1, 0, "User", made);
}

} // namespace Veltora::Data
